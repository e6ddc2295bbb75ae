#pragma once
// The main window: owner of every setting, the analyzer's serial port, the autoloader, the
// toolbar and the status bar, and of the commands that open the views and tools. Closing it
// stops a running test in order before the settings are saved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "MainFrameSettings.h"
#include "StatusOutput.h"
#include "framework/CMDIFrameWnd.h"
#include "serial/SerialTypes.h"
#include "testing/views/ViewContext.h"

class CRVKApp;
class CRVKDoc;
class CRVKStatusBar;
class CLoader;
class CSha;
class CISO9660;
class CCalResult;
class CAnalogAlarms;
class CAutomation;
class CC1C2Alarms;
class CCalibrate;
class COptions;

namespace rvk::framework {
class CCmdUI;
class CDocTemplate;
class CToolBar;
class CView;
} // namespace rvk::framework

class CMainFrame : public rvk::framework::CMDIFrameWnd, public rvk::shell::MainFrameSettings {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    // Closes the serial port and the autoloader.
    ~CMainFrame() override;

    // "RVKMainFrame" or "RVK2MainFrame": the class a second start of the program looks for.
    static const char* WindowClassName();

    struct FrameRect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const FrameRect&) const = default;
    };
    // 813 × 586 centred on the screen (945 wide with the wide switch, same left edge); the
    // second program 50 pixels further right and down.
    static FrameRect InitialGeometry(int screenWidth, int screenHeight, bool wideFrame,
                                     int instanceNumber);

    // Makes the window from resource 128: title, icon, menu, toolbar, accelerators and status
    // bar, then the settings and the analyzer's port. False when the toolbar or the status bar
    // cannot be made.
    bool LoadFrame(unsigned resourceId);

    // Shows a view of the class on the active document: activates one that exists, else opens
    // a new frame from the template (nothing when the template does not exist).
    virtual void CreateOrActivateFrame(rvk::framework::CDocTemplate* docTemplate,
                                       const rvk::framework::CRuntimeClass* viewClass,
                                       bool makeVisible);

    // The status bar as documents and tools write to it; null before the window exists.
    rvk::StatusOutput* GetStatusBar() const;
    // Puts another status output in place of the window's (tests without a window).
    void SetStatusBar(rvk::StatusOutput* statusBar) { m_statusOverride = statusBar; }
    CRVKStatusBar* GetRVKStatusBar() const { return m_wndStatusBar; }

    void SetActiveDocument(CRVKDoc* document) { ActiveDocument = document; }

    // Greys or enables a top-level menu item by position, or the menu items of a command.
    void EnableMenuPosition(int position, bool enabled);
    bool IsMenuPositionEnabled(int position) const;
    void EnableCommand(unsigned id, bool enabled);

    // Opens "COM1".."COM4" (by RVKPort index) for the analyzer's link at 38400 baud, mark
    // parity, and the write time-out. Any failure shows its message, leaves ComPort invalid
    // and returns false.
    bool OpenComPort(int portIndex);
    void InitAutoloader();
    void CloseLoader();
    // The percent pane and the progress bar from the document.
    void UpdateProgressPane(rvk::framework::CCmdUI& ui, CRVKDoc* document);

    // How long closing waits for the test workers to end, in milliseconds.
    static constexpr uint32_t kWorkerStopWaitMs = 10000;
    void OnClose() override;

    // The commands, in the order of the command table.
    void OnTestMain();
    void OnEject();
    void OnFileCreateImage();
    void OnFilePrintAll();
    void OnViewSummary();
    void OnViewToc();
    void OnViewVolDesc();
    void OnViewCdText();
    void OnViewDataDisc();
    void OnViewDataFile();
    void OnViewDrives();
    void OnCheckIso9660();
    void OnCheckPostgap();
    void OnCheckSkew();
    void OnTestVerify();
    void OnSignatureCreate();
    void OnSignatureValidate();
    void OnChart();
    void OnPreferences();
    // OK or Apply of the Preferences sheet: the changed pages into the settings (the guarded
    // ones behind the password), ports and drive brought in line, then the profile saved.
    void ApplyPreferences();
    // The analyzer's port cannot change while a test reads through it or is ending.
    bool AnalyzerBusy() const;
    // The loader cannot change while this program's load cycle or a test's end uses it.
    bool LoaderBusy() const;
    void OnShowErrorRates();
    void OnShowAnalog();
    void OnLoaderCommand();
    void OnHelpWebsite();
    // The six CAL commands: the reference disc and the menu's check mark.
    void OnCalibrationDisc(unsigned commandId);
    // Checks the CAL item of the reference disc (1 to 6) and unchecks the others.
    void CheckCalibrationDisc(int disc);
    // WM_PRINT_ALL_DONE: the analog pages follow the error pages when an analog or blank
    // test ran.
    intptr_t OnPrintAllDone();
    // The calibration results dialog, made and shown when there is none, or one closed
    // meanwhile; the five texts go into its items first..first+4.
    void ShowCalibrationResults(int firstItem, const std::array<std::string, 5>& texts);
    // True when a view of the class shows the document.
    static bool HasView(CRVKDoc& document, const char* viewClass);

    // True when the command's action is available in this build (its view or dialog exists).
    bool IsActionAvailable(unsigned commandId) const;

    CRVKApp* m_pApp;
    CRVKDoc* ActiveDocument = nullptr;
    rvk::serial::PortHandle ComPort = rvk::serial::kInvalidPort;
    rvk::serial::Timeouts SavedTimeouts;
    std::array<std::string, 5> PortNames{"NONE", "COM1", "COM2", "COM3", "COM4"};
    CLoader* Loader = nullptr;
    rvk::views::LoaderBins LoaderBins;
    CSha* ShaDlg = nullptr;
    CISO9660* Iso9660Dlg = nullptr;
    CCalResult* CalResultDlg = nullptr;
    // The Preferences pages while the sheet is open.
    COptions* OptionsPage = nullptr;
    CC1C2Alarms* C1C2AlarmsPage = nullptr;
    CAnalogAlarms* AnalogAlarmsPage = nullptr;
    CCalibrate* CalibratePage = nullptr;
    CAutomation* AutomationPage = nullptr;
    rvk::framework::CView* AnalogView = nullptr;
    bool PrintAllDone = false;
    std::string ExpectedSignature;

protected:
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    int OnCreate();
    void AddCommands();
    void AddPaneUpdates();
    // The signature commands: the checks, then the one signature dialog in its mode.
    void OpenSignatureDialog(bool create);
    // The common checks of the commands that read the active document; false (and the
    // message shown) when one fails.
    bool HaveActiveDocument(bool quiet = false);
    bool NotBlank();
    bool DataDiscReady();
    void ShowView(rvk::framework::CDocTemplate* docTemplate, const char* viewClass);

    void ApplyAutomation(CAutomation& page);
    // New alarm limits reach the active document's result objects, a running test's too, and
    // its views show the marks again.
    void SendAlarmLimits();
    // One busy box for a confirmation, whichever pages it refused.
    bool m_busyShown = false;

    CRVKStatusBar* m_wndStatusBar = nullptr;
    rvk::framework::CToolBar* m_wndToolBar = nullptr;
    rvk::StatusOutput* m_statusOverride = nullptr;
};
