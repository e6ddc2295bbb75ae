// The application's file commands: File/New, File/Open, the recent files, Save and Save As,
// and the closing of the current test that comes before another is opened.
#include <cctype>
#include <filesystem>
#include <string>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CommandIds.h"
#include "framework/CCmdUI.h"
#include "framework/CCommandLineInfo.h"
#include "framework/CDocManager.h"
#include "framework/CDocTemplate.h"
#include "framework/CRecentFileList.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/ShellOpenCommand.h"

namespace fw = rvk::framework;

namespace {

constexpr uint32_t kOperationRunning = 0x20;
constexpr unsigned kRecentFileIds = 16;
constexpr int kHandOverMs = 5000;

// The extension of the file's name, in lower case, with its point; empty without one.
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void DriveBusy() {
    fw::AfxMessageBox("Drive Busy!", fw::MB_ICONSTOP);
}

} // namespace

void CRVKApp::AddFileCommands(CMainFrame& frame) {
    frame.OnCommandId(ID_FILE_NEW, [this] { OnFileNew(); });
    frame.OnCommandId(ID_FILE_OPEN, [this] { OnFileOpen(); });
    for (unsigned id = ID_FILE_MRU_FILE1; id < ID_FILE_MRU_FILE1 + kRecentFileIds; ++id)
        frame.OnCommandId(id, [this, id] { OnOpenRecentFile(id); });
    // Save and Save As go to the active document, else to the test document.
    const auto document = [this, &frame]() -> fw::CDocument* {
        fw::CDocument* active = frame.GetActiveDocument();
        return active ? active : CurrentDocument;
    };
    frame.OnCommandId(ID_FILE_SAVE, [document] {
        if (fw::CDocument* d = document()) d->OnFileSave();
    });
    frame.OnCommandId(ID_FILE_SAVE_AS, [document] {
        if (fw::CDocument* d = document()) d->OnFileSaveAs();
    });
    frame.OnCommandId(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    frame.OnCommandId(ID_APP_ABOUT, [this] { OnAppAbout(); });
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS})
        frame.OnUpdateCommandId(id,
                                [document](fw::CCmdUI& ui) { ui.Enable(document() != nullptr); });
}

void CRVKApp::OnFileNew() {
    CRVKDoc* doc = CurrentDocument;
    if (!doc) {
        m_pDocManager->OnFileNew();
        return;
    }
    // Workers of a running operation write the series this would clear.
    if (doc->TestState >= kOperationRunning) {
        DriveBusy();
        return;
    }
    if (!doc->SaveModified()) return;
    doc->OnNewDocument();
}

bool CRVKApp::CloseCurrentTest(bool fileOpen) {
    CRVKDoc* doc = CurrentDocument;
    if (!doc) return true;
    const uint32_t state = doc->TestState;
    if (fileOpen ? state > 1 : state >= kOperationRunning) {
        DriveBusy();
        return false;
    }
    if ((fileOpen ? state == 1 : state >= 1 && state <= 16) && doc->m_pDevice)
        doc->m_pDevice->MoveTray(true, true);
    if (doc->IsModified() &&
        fw::AfxMessageBox("Save Data?", fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES) {
        if (m_pMainWnd) m_pMainWnd->OnCmdMsg(ID_FILE_SAVE_AS);
        // A cancelled or failed Save As leaves the test modified: it stays open, not lost.
        if (CurrentDocument != doc || doc->IsModified()) return false;
    }
    doc->OnCloseDocument();
    return true;
}

bool CRVKApp::OpenTestFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".yrn") {
        if (!YrnMainViewTemplate) {
            fw::AfxMessageBox("Wrong file type!", fw::MB_ICONSTOP);
            return true;
        }
        return YrnMainViewTemplate->OpenDocumentFile(path.c_str()) != nullptr;
    }
    if (ext == ".rvk" && MainViewTemplate)
        return MainViewTemplate->OpenDocumentFile(path.c_str()) != nullptr;
    return true;
}

bool CRVKApp::OpenStartupFile(const std::string& path) {
    // The manager offers only the CD template: it would refuse a DVD test as a CD one.
    if (LowerExtension(path) == ".yrn") return OpenTestFile(path);
    return m_pDocManager->OpenDocumentFile(path) != nullptr;
}

void CRVKApp::OnFileOpen() {
    if (!CloseCurrentTest(true)) return;
    fw::FileDialogRequest request;
    request.filters = {{"Test Data (*.RVK)", "*.RVK"}, {"All Files(*.*)", "*.*"}};
    const std::optional<std::string> path = fw::ShowFileDialog(request);
    if (!path) {
        if (MainViewTemplate) MainViewTemplate->OpenDocumentFile(nullptr);
        return;
    }
    OpenTestFile(*path);
}

void CRVKApp::OnOpenRecentFile(unsigned id) {
    if (!m_pRecentFileList) return;
    const int index = int(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetCount()) return;
    if (!CloseCurrentTest(false)) return;
    const std::string path = (*m_pRecentFileList)[index];
    if (!OpenTestFile(path)) {
        // The list may have changed meanwhile: the entry goes by its name.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i)
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
    }
}

bool CRVKApp::OnDDECommand(const std::string& command) {
    const std::optional<std::string> path = fw::ParseOpenCommand(command);
    if (!path) return false;
    if (m_pMainWnd) {
        // Asked for nothing or a normal window: an iconic one comes back; asked minimised, it
        // stays so.
        int show = m_nCmdShow;
        if (show == -1 || show == fw::SW_SHOWNORMAL)
            show = m_pMainWnd->isMinimized() ? fw::SW_RESTORE : -1;
        m_pMainWnd->ActivateFrame(show);
    }
    if (CloseCurrentTest(false)) OpenTestFile(*path);
    m_nCmdShow = -1;
    return true;
}

bool CRVKApp::HandOverFile(const std::vector<std::string>& arguments,
                           const std::string& socketPath) {
    CRVKCommandLine commandLine;
    fw::ParseCommandLine(arguments, commandLine);
    if (commandLine.m_nShellCommand != fw::CCommandLineInfo::FileOpen ||
        commandLine.m_strFileName.empty())
        return false;
    std::error_code error;
    const std::string path = std::filesystem::absolute(commandLine.m_strFileName, error).string();
    const std::optional<std::string> command = fw::FormatOpenCommand(path);
    return !error && command && fw::SendShellCommand(socketPath, *command, kHandOverMs);
}
