#pragma once
// The "Create Disc Image" dialog (modal, dialog 142): copies the disc in the analyzer drive
// into an image file on the user-interface thread, serving the windows between reads. On a
// CD a CUE sheet is written beside the finished image.
#include <cstdint>
#include <string>

#include "framework/CDialog.h"
#include "framework/CFile.h"
#include "framework/MessageTarget.h"

class QLabel;
class QPushButton;
class CRVKDoc;

class CCreateImage : public rvk::framework::CDialog, public rvk::framework::MessageTarget {
public:
    enum { IDD = 142 };
    static constexpr int IDC_STATUS = 1013;
    static constexpr int IDC_SAVE_IMAGE = 1004; // the command that runs the copy
    static constexpr int IDC_CANCEL = 2;

    explicit CCreateImage(QWidget* parent = nullptr);
    ~CCreateImage() override;

    void OnSaveImage();
    bool Copying() const { return m_copying; }
    // The copy has ended (its status shown, the button now "OK").
    bool Finished() const { return m_finished; }
    // The status text as set ("\n\r" kept).
    const std::string& StatusText() const { return m_statusText; }
    const std::string& ImagePath() const { return m_path; }

protected:
    bool OnInitDialog() override;
    // During the copy: the copy is aborted and the dialog closes once it has ended.
    void OnCancel() override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetStatus(const std::string& text);
    void WriteCueSheet();
    void Finish();

    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    rvk::framework::CFile m_file;
    std::string m_path;
    CRVKDoc* m_document = nullptr;
    bool m_copying = false;
    bool m_abort = false;
    // Closing asked for during the copy (Cancel, the close box, the program quitting).
    bool m_closeAfter = false;
    bool m_finished = false;
    std::string m_statusText;
};
