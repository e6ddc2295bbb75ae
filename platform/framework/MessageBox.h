#pragma once
// Message boxes through one seam. In the program a real Qt box is shown (the widgets library's
// presenter); a test installs a MessageBoxScript that answers and records each box; without
// either, as in a program without windows, a box is written to the standard error and answered
// with its default button. Either way the box is shown by the
// user-interface thread: a box raised on a worker is handed to that thread and only the worker
// waits for the answer, while the user interface keeps running. Texts are UTF-8.
#include <cstdint>
#include <string>

namespace rvk::framework {

// Buttons (low four bits).
inline constexpr uint32_t MB_OK = 0x00000000;
inline constexpr uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr uint32_t MB_YESNOCANCEL = 0x00000003;
inline constexpr uint32_t MB_YESNO = 0x00000004;
inline constexpr uint32_t MB_RETRYCANCEL = 0x00000005;
inline constexpr uint32_t MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr uint32_t MB_ICONHAND = 0x00000010;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr uint32_t MB_ICONQUESTION = 0x00000020;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x00000030;
inline constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr uint32_t MB_ICONASTERISK = 0x00000040;
inline constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr uint32_t MB_ICONMASK = 0x000000F0;
// Default button.
inline constexpr uint32_t MB_DEFBUTTON1 = 0x00000000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x00000100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x00000200;
inline constexpr uint32_t MB_DEFMASK = 0x00000F00;
// Modality: a Qt box is application-modal either way; the flags are recorded.
inline constexpr uint32_t MB_APPLMODAL = 0x00000000;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x00001000;
inline constexpr uint32_t MB_TASKMODAL = 0x00002000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    uint32_t type = MB_OK;
};

// What shows a box. Show runs on the user-interface thread and returns one of the ID values.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Installs the presenter (not owned; null brings back the toolkit's box) and returns the
// previous one.
MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter);
// The toolkit's box, shown when no presenter is installed (not owned; null: none).
void SetToolkitMessageBoxPresenter(MessageBoxPresenter* presenter);

// Shows the box from any thread and returns the answer. The button the answer comes from is
// one of those the type offers; with no Application running the answer is the default button.
int MessageBox(const std::string& text, const std::string& caption = {}, uint32_t type = MB_OK);

// The application's title ("RVK", "RVK2"): the caption of boxes that name none.
void SetAppTitle(const std::string& title);
std::string AppTitle();
// A box captioned with the application's title.
int AfxMessageBox(const std::string& text, uint32_t type = MB_OK);

// The button an unattended answer takes: the default button of the type's button set.
int DefaultButton(uint32_t type);

} // namespace rvk::framework
