// Help/Contents, the program's own help pages opened in the browser, and Help/About.
#include <filesystem>

#include "CAboutDlg.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "framework/MessageBox.h"
#include "framework/ShellRegistration.h"
#include "framework/UrlOpener.h"

namespace fw = rvk::framework;

// Goes up two folders from the program and down again: /usr/bin/RVK gives
// /usr/share/doc/RVK/index.html. The program's own file name picks the doc folder, so a renamed
// program looks in another folder.
std::string CRVKApp::HelpIndexPath(const std::string& programPath) {
    const std::filesystem::path program(programPath);
    return (program.parent_path().parent_path() / "share" / "doc" / program.filename() /
            "index.html")
        .string();
}

void CRVKApp::OnHelpContents() {
    const std::string page = HelpIndexPath(fw::ShellRegistration::CurrentProgramPath());
    std::error_code error;
    // With the error_code argument a failed lookup counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(page, error)) {
        fw::AfxMessageBox("The help file " + page + " is missing.", fw::MB_ICONSTOP);
        return;
    }
    fw::OpenUrl("file://" + page);
}

void CRVKApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd);
    dialog.DoModal();
}
