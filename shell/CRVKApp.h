#pragma once
// The application object: start-up, exit, and the state that every subsystem reads through
// it. One source, built as RVK (InstanceNumber 1) and RVK2 (InstanceNumber 2).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CRVKCommandLine.h"

class CScsiDeviceList;
class CScsiDevice;
class CRVKDoc;
class CRVKMainView;
class CMainFrame;
class QImage;

namespace rvk {
class ShellDocumentContext;
} // namespace rvk

namespace rvk::framework {
class CDocManager;
class CDocTemplate;
class CRecentFileList;
class Profile;
class ShellCommandServer;
class SingleInstance;
} // namespace rvk::framework

// 1 for RVK, 2 for RVK2; each program's entry point sets it before anything else.
extern int InstanceNumber;

class ShellPrintAllLink;

class CRVKApp {
public:
    CRVKApp();
    ~CRVKApp();
    CRVKApp(const CRVKApp&) = delete;
    CRVKApp& operator=(const CRVKApp&) = delete;

    // "RVK" or "RVK2".
    static const char* Title();

    // The program's arguments after its name, for the command line; set before InitInstance.
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    // Start-up; false ends the program (ExitInstance still runs).
    bool InitInstance();
    // Destroys the main window when it still exists, deletes what start-up created and
    // returns the exit code.
    int ExitInstance();
    void FindCdromDrives();
    bool OpenAnalogModule();
    // Waits the time (program time) while handling window messages, without spinning.
    static void WaitAndPumpMessages(uint32_t milliseconds);

    rvk::framework::Profile* GetProfile() const { return m_profile.get(); }
    rvk::framework::CDocManager* GetDocManager() const { return m_pDocManager.get(); }
    // The four files last opened, shown on the File menu.
    rvk::framework::CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    std::string Password;
    std::unique_ptr<CScsiDeviceList> DeviceList;
    char CdromLetters[29] = {};
    int CdromCount = 0;
    char DriveTitle[9] = {}; // "Drive X:"
    CScsiDevice* Devices[32] = {};
    CRVKDoc* CurrentDocument = nullptr;
    CRVKMainView* MainTestView = nullptr;
    int AnalyzerCount = 0;
    uint8_t AnalyzerLetter[2] = {};
    int AnalyzerDevice[2] = {};
    std::string ModuleProduct, ModuleSerial;
    intptr_t ModuleHandle = 0;
    bool ModulePresent = false;
    float ModuleVersion = 0;
    std::string ModuleVersionText;
    std::unique_ptr<QImage> LogoBitmap;
    bool WindowsNT = true;
    bool BusyFlag = false;
    CRVKCommandLine CommandLine;

    // The document templates, in the order start-up creates them. MainViewTemplate belongs to
    // the document manager. A template whose view has not been built stays null, so its
    // commands open nothing.
    rvk::framework::CDocTemplate* AnalogViewTemplate = nullptr;
    rvk::framework::CDocTemplate* DvdAnalogViewTemplate = nullptr;
    rvk::framework::CDocTemplate* MainViewTemplate = nullptr;
    rvk::framework::CDocTemplate* TocTemplate = nullptr;
    rvk::framework::CDocTemplate* CdTextTemplate = nullptr;
    rvk::framework::CDocTemplate* VolDescTemplate = nullptr;
    rvk::framework::CDocTemplate* DiscDataTemplate = nullptr;
    rvk::framework::CDocTemplate* FileDataTemplate = nullptr;
    rvk::framework::CDocTemplate* SingleChartTemplate = nullptr;
    rvk::framework::CDocTemplate* ErrorChartsTemplate = nullptr;
    rvk::framework::CDocTemplate* AnalogChartsTemplate = nullptr;
    rvk::framework::CDocTemplate* SummaryTemplate = nullptr;
    rvk::framework::CDocTemplate* VerifyTemplate = nullptr;
    rvk::framework::CDocTemplate* YrnMainViewTemplate = nullptr;

    // The main window, owned by the framework once it exists.
    CMainFrame* m_pMainWnd = nullptr;
    // How the window was asked to be shown (an SW_ value; -1: as the framework likes).
    int m_nCmdShow = -1;
    // The charting kit's version query; start-up refuses a kit older than 3.
    std::function<int()> ChartKitVersion;

    // The application's printer to landscape, its orientation before kept; and back again.
    void SetLandscape();
    void RestoreOrientation();
    // The default printer's orientation before the last SetLandscape.
    int SavedPrinterOrientation = 1;

    // The letter of analyzer i (0 or 1), or 0.
    char AnalyzerDriveLetter(int i) const;

    // The file commands: a fresh test in place of the current one, a test file from the open
    // dialog or the recent-file list, routed by its extension.
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(unsigned id);
    // Closes the current test before another is opened: refused while the drive is busy
    // ("Drive Busy!": File/Open from TestState 2, the others from 0x20), the tray opened for a
    // disc, the modified test offered to Save As; false, and the test kept, when refused or
    // when Save As was cancelled or failed.
    bool CloseCurrentTest(bool fileOpen);
    // Opens the file by its extension (either case): ".rvk" through MainViewTemplate, ".yrn"
    // through YrnMainViewTemplate or "Wrong file type!"; other files open nothing. False only
    // when a template's open failed.
    bool OpenTestFile(const std::string& path);
    // The file named on the command line: a DVD test through its template, any other through
    // the document manager, which refuses what is no CD test. False when it did not open.
    bool OpenStartupFile(const std::string& path);
    // The shell's open command, handed over by a second start: [open("path")] opens the file
    // as a recent file does, after the main window is shown; false for any other command.
    bool OnDDECommand(const std::string& command);
    // Help/Contents: the help pages of this program in the browser; a stop box naming the
    // page when it is missing.
    void OnHelpContents();
    // Help/About: the About box, modal.
    void OnAppAbout();
    // The help's first page for the program file: share/doc/<program>/index.html beside bin/.
    static std::string HelpIndexPath(const std::string& programPath);
    // A second start: the file the arguments name, sent to the running program over its
    // socket; true when that program took it.
    static bool HandOverFile(const std::vector<std::string>& arguments,
                             const std::string& socketPath);

private:
    void CreateTemplates();
    // The file commands on the main frame's command table.
    void AddFileCommands(CMainFrame& frame);
    void ReadModuleVersion();

    std::vector<std::string> m_arguments;
    // The templates of the views the main frame's commands open on a document; File/New
    // offers none of them.
    std::vector<std::unique_ptr<rvk::framework::CDocTemplate>> m_viewTemplates;
    // What the test documents reach of the program, installed while the application lives.
    std::unique_ptr<rvk::ShellDocumentContext> m_documentContext;
    // What the Print All pages reach, installed while the application lives.
    std::unique_ptr<ShellPrintAllLink> m_printAllLink;
    std::unique_ptr<rvk::framework::SingleInstance> m_singleInstance;
    std::unique_ptr<rvk::framework::ShellCommandServer> m_shellCommands;
    std::unique_ptr<rvk::framework::Profile> m_profile;
    std::unique_ptr<rvk::framework::CRecentFileList> m_pRecentFileList;
    std::unique_ptr<rvk::framework::CDocManager> m_pDocManager;
};

extern CRVKApp theApp;
