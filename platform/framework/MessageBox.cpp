#include "framework/MessageBox.h"

#include <atomic>
#include <mutex>

#include "framework/Application.h"
#include "framework/QtMessageBoxPresenter.h"
#include "framework/UiDispatch.h"

namespace rvk::framework {

namespace {

std::atomic<MessageBoxPresenter*> g_presenter{nullptr};

int Present(const MessageBoxRequest& request) {
    MessageBoxPresenter* presenter = g_presenter.load();
    if (presenter != nullptr) return presenter->Show(request);
    static QtMessageBoxPresenter qtPresenter;
    return qtPresenter.Show(request);
}

} // namespace

MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter) {
    return g_presenter.exchange(presenter);
}

int DefaultButton(uint32_t type) {
    const unsigned index = (type & MB_DEFMASK) >> 8;
    auto pick = [index](std::initializer_list<int> buttons) {
        return index < buttons.size() ? buttons.begin()[index] : buttons.begin()[0];
    };
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return pick({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE:
        return pick({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL:
        return pick({IDYES, IDNO, IDCANCEL});
    case MB_YESNO:
        return pick({IDYES, IDNO});
    case MB_RETRYCANCEL:
        return pick({IDRETRY, IDCANCEL});
    default:
        return IDOK;
    }
}

int MessageBox(const std::string& text, const std::string& caption, uint32_t type) {
    MessageBoxRequest request{text, caption, type};
    if (Application::IsUiThread()) return Present(request);
    // A worker's box is shown by the user-interface thread; only this thread waits.
    intptr_t answer = 0;
    if (!detail::CallOnUiThread([request] { return static_cast<intptr_t>(Present(request)); },
                                answer))
        return DefaultButton(type);
    return static_cast<int>(answer);
}

} // namespace rvk::framework

namespace rvk::framework {
namespace {
std::mutex g_titleLock;
std::string g_appTitle;
} // namespace

void SetAppTitle(const std::string& title) {
    std::lock_guard<std::mutex> guard(g_titleLock);
    g_appTitle = title;
}

std::string AppTitle() {
    std::lock_guard<std::mutex> guard(g_titleLock);
    return g_appTitle;
}

int AfxMessageBox(const std::string& text, uint32_t type) {
    return MessageBox(text, AppTitle(), type);
}

} // namespace rvk::framework
