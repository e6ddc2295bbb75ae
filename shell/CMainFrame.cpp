/*
 * Runs the main window: it creates the bars, loads the settings, opens the analyzer's serial port,
 * holds the autoloader, and routes menu, toolbar and accelerator commands to their handlers.
 * LoadFrame registers the commands and calls OnCreate. View commands pass through ShowView to
 * CreateOrActivateFrame, which also renews ActiveDocument, the pointer that most handlers test
 * before they act. Preferences are edited on pages filled from the frame's members and come back
 * through ApplyPreferences. OnClose stops the test workers before it saves the settings and closes
 * the documents.
 */
#include "CMainFrame.h"

#include <QDesktopServices>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <functional>

#include "CAnalogAlarms.h"
#include "CAutomation.h"
#include "CC1C2Alarms.h"
#include "CCalResult.h"
#include "CCalibrate.h"
#include "CCreateImage.h"
#include "CISO9660.h"
#include "CLoader.h"
#include "COptions.h"
#include "CPassword.h"
#include "CPostGap.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKStatusBar.h"
#include "CSCSIView.h"
#include "CSha.h"
#include "CSingleChartView.h"
#include "CSkew.h"
#include "CViewFile.h"
#include "CommandIds.h"
#include "MediaMode.h"
#include "Resources.h"
#include "framework/CCmdUI.h"
#include "framework/CDocManager.h"
#include "framework/CDocTemplate.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CPropertySheet.h"
#include "framework/CToolBar.h"
#include "framework/CView.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/PrintSystem.h"
#include "framework/Profile.h"
#include "framework/WindowPlacement.h"
#include "serial/Serial.h"
#include "testing/document/CRVKDoc.h"
#include "testing/document/MainViewLink.h"
#include "testing/document/ViewHint.h"
#include "testing/measure/Messages.h"
#include "testing/measure/TestThreadBlock.h"
#include "testing/measure/TestWorkers.h"
#include "testing/views/CRVKMainView.h"
#include "testing/views/LoadCycle.h"

namespace fw = rvk::framework;
using fw::AfxMessageBox;
using fw::CCmdUI;
using fw::MB_ICONSTOP;
using fw::MB_OK;

using rvk::framework::CMDIFrameWnd;
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

namespace {

constexpr int kFrameWidth = 813;
constexpr int kWideFrameWidth = 945;
constexpr int kFrameHeight = 586;
constexpr int kSecondInstanceOffset = 50;

// The drive-state words of a running blank scan and analog test.
constexpr uint32_t kDriveBlankScan = 0x80;
constexpr uint32_t kDriveAnalogTest = 0x100;

// The short box that stands while the autoloader is found.
class WaitBox : public QDialog {
public:
    // Shows itself and pumps the waiting messages in the constructor, because InitAutoloader goes
    // on to make the loader without returning to the event loop. The box disappears when its scope
    // ends.
    WaitBox(QWidget* parent, const QString& text) : QDialog(parent) {
        setWindowTitle(QString::fromLatin1(CRVKApp::Title()));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        setModal(false);
        show();
        fw::WaitAndPumpMessages(0);
    }
};

// True when bit 0x20 is set, whatever else is, or when the state is exactly 0x100. So 0x21 and
// 0x100 count as running, while 0x80, a blank scan, does not.
bool ErrorTestRunning(uint32_t state) {
    return (state & 0x20) != 0 || state == 0x100;
}

} // namespace

CMainFrame::CMainFrame() : m_pApp(&theApp) {
    // The menu is the frame's from the start: the document greys items of it even before the
    // window is shown.
    *GetMenu() = rvk::res::MainMenu(InstanceNumber);
    ChartChannels = {1};
    MasterDriveReadCd = 1;
    BlankTest = 0;
}

CMainFrame::~CMainFrame() {
    // The child frames go while this frame is whole: their documents report to it as they close.
    while (!GetChildFrames().empty())
        GetChildFrames().back()->DestroyWindow();
    if (ComPort != rvk::serial::kInvalidPort) {
        rvk::serial::ClosePort(ComPort);
        ComPort = rvk::serial::kInvalidPort;
    }
    if (Loader) CloseLoader();
    // Cleared only if the application still points to this frame, so that another main window is
    // left alone.
    if (m_pApp && m_pApp->m_pMainWnd == this) m_pApp->m_pMainWnd = nullptr;
}

const char* CMainFrame::WindowClassName() {
    return InstanceNumber == 2 ? "RVK2MainFrame" : "RVKMainFrame";
}

// Centres the narrow frame and shifts the second instance down and right. On a 1920 by 1080 screen
// x is (1920 - 813) / 2 = 553 and y is (1080 - 586) / 2 = 247; instance 2 gets 603 and 297. A wide
// frame has the same x and y and is only 945 wide instead of 813.
CMainFrame::FrameRect CMainFrame::InitialGeometry(int screenWidth, int screenHeight, bool wideFrame,
                                                  int instanceNumber) {
    FrameRect r;
    r.width = wideFrame ? kWideFrameWidth : kFrameWidth;
    r.height = kFrameHeight;
    // Halves cut toward 0, as integer division does; the wide window keeps the narrow one's
    // left edge.
    r.x = (screenWidth - kFrameWidth) / 2;
    r.y = (screenHeight - kFrameHeight) / 2;
    if (instanceNumber == 2) {
        r.x += kSecondInstanceOffset;
        r.y += kSecondInstanceOffset;
    }
    return r;
}

// Succeeds only if OnCreate returns 0. The accelerators and command handlers are registered before
// OnCreate makes the bars and loads the settings.
bool CMainFrame::LoadFrame(unsigned resourceId) {
    // The title is the program's whatever document is open.
    SetWindowText(rvk::res::LoadString(resourceId, InstanceNumber));
    setObjectName(QString::fromLatin1(WindowClassName()));
    setWindowIcon(QIcon(QPixmap::fromImage(rvk::res::LoadBitmap(rvk::res::IDI_MAINFRAME))));
    const fw::ScreenSize screen = fw::GetScreenSize();
    const FrameRect r =
        InitialGeometry(screen.width, screen.height, m_pApp->CommandLine.WideFrame, InstanceNumber);
    setGeometry(r.x, r.y, r.width, r.height);
    DrawMenuBar();
    for (const auto& [keys, id] : rvk::res::MainAccelerators())
        AddAccelerator(keys, id);
    AddCommands();
    return OnCreate() == 0;
}

// Returns -1, which makes LoadFrame fail, only when a bar cannot be made. A notice from the
// settings or a port that does not open is reported, but the window still comes up. Each bar is
// stored in its member only after it has been created.
int CMainFrame::OnCreate() {
    auto* toolBar = new fw::CToolBar;
    if (!toolBar->Create(this) ||
        !toolBar->LoadToolBar(rvk::res::MainToolBar(), [this](unsigned id) { RunCommand(id); })) {
        delete toolBar;
        return -1;
    }
    m_wndToolBar = toolBar;
    SetToolBar(toolBar);

    auto* statusBar = new CRVKStatusBar;
    if (!statusBar->Create(this)) {
        delete statusBar;
        return -1;
    }
    m_wndStatusBar = statusBar;
    SetStatusBarWidget(statusBar);
    statusBar->GetProgressCtrl()->SetRange(0, 100);
    statusBar->GetProgressCtrl()->SetBarColor(0x00808000); // RGB(0, 128, 128)
    AddPaneUpdates();

    if (fw::Profile* profile = m_pApp->GetProfile()) {
        const std::string notice = LoadSettings(*profile, InstanceNumber, m_pApp->Password);
        if (!notice.empty()) AfxMessageBox(notice, fw::MB_ICONEXCLAMATION);
    }
    // Must follow LoadSettings, which brings in the settings that RVKPort belongs to. Port 0 opens
    // nothing. On failure the operator sees the message of OpenComPort, which names the step, and
    // then this one.
    if (m_pApp->AnalyzerCount > 0 && RVKPort != 0 && !OpenComPort(RVKPort))
        AfxMessageBox("Port Open Failed!", MB_ICONSTOP);
    return 0;
}

// An override, when one is set, takes the place of the real status bar; without either the result
// is null.
rvk::StatusOutput* CMainFrame::GetStatusBar() const {
    if (m_statusOverride) return m_statusOverride;
    return m_wndStatusBar;
}

void CMainFrame::EnableMenuPosition(int position, bool enabled) {
    GetMenu()->EnableMenuItem(unsigned(position),
                              fw::MF_BYPOSITION | (enabled ? fw::MF_ENABLED : fw::MF_GRAYED));
    DrawMenuBar();
}

bool CMainFrame::IsMenuPositionEnabled(int position) const {
    const fw::MenuItem* item = GetMenu()->GetItem(position);
    // A position without an item counts as disabled.
    return item && !item->grayed;
}

void CMainFrame::EnableCommand(unsigned id, bool enabled) {
    GetMenu()->EnableMenuItem(id, fw::MF_BYCOMMAND | (enabled ? fw::MF_ENABLED : fw::MF_GRAYED));
    DrawMenuBar();
}

// --- The serial port and the autoloader -------------------------------------------------------

bool CMainFrame::OpenComPort(int portIndex) {
    namespace serial = rvk::serial;
    // The old port is closed and ComPort made invalid before anything can fail, so each early
    // return below leaves ComPort invalid rather than holding a closed handle.
    if (ComPort != serial::kInvalidPort) {
        serial::ClosePort(ComPort);
        ComPort = serial::kInvalidPort;
    }
    // An index outside PortNames, negative or too large, becomes the name "NONE" instead of
    // reading past the list.
    const std::string name =
        portIndex >= 0 && portIndex < int(PortNames.size()) ? PortNames[portIndex] : "NONE";
    const serial::PortHandle port = serial::OpenPort(name);
    if (port == serial::kInvalidPort) {
        AfxMessageBox("Cannot Open COM Port", MB_ICONSTOP);
        return false;
    }
    serial::LineSettings line;
    line.baudRate = 38400;
    line.dataBits = 8;
    line.parity = serial::Parity::Mark;
    line.stopBits = serial::StopBits::One;
    // A port that refuses its settings or time-outs is closed again: a test must never read
    // the analyzer's records with the wrong line settings.
    if (!serial::SetLineSettings(port, line)) {
        AfxMessageBox("Cannot Set COM Port", MB_ICONSTOP);
        serial::ClosePort(port);
        return false;
    }
    // The time-outs the port came with are saved before they are replaced; once SetTimeouts has
    // run they could no longer be read back.
    serial::GetTimeouts(port, &SavedTimeouts);
    serial::Timeouts timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 100;
    if (!serial::SetTimeouts(port, timeouts)) {
        AfxMessageBox("Error setting time-outs", MB_ICONSTOP);
        serial::ClosePort(port);
        return false;
    }
    // Stored only now, when line settings and time-outs have both been accepted. Until here the
    // handle is local and the failing paths close it themselves.
    ComPort = port;
    return true;
}

void CMainFrame::InitAutoloader() {
    // Does nothing unless Automation is already set, so a caller that switches automation on must
    // set the flag first. A caller must also have no loader in hand, since Loader is overwritten
    // below without closing an old one.
    if (!Automation || m_pApp->CommandLine.NoAutoloader) return;
    {
        WaitBox wait(this, QStringLiteral("Initializing Autoloader..."));
        rvk::LoaderSettings settings = rvk::LoaderSettings::ForInstance(InstanceNumber);
        // The callbacks read the frame at the moment they are called, so the loader sees later
        // changes of Shake and of the current document. They capture this frame, which closes the
        // loader in its destructor.
        settings.shake = [this] { return uint32_t(Shake); };
        settings.automationOff = [this] { Automation = 0; };
        settings.analyzerDrive = [this]() -> CRVKDevice* {
            return m_pApp->CurrentDocument ? m_pApp->CurrentDocument->m_pDevice : nullptr;
        };
        CLoader::SetSettings(settings);
        Loader = new CLoader(uint32_t(LoaderPort));
    }
    // Tested after the wait box has gone. A loader object without a model is not kept: elsewhere
    // in the frame a Loader that is not null means that a loader is there.
    if (Loader->m_model == kLoaderNone) CloseLoader();
}

// May be called with no loader. ClearError is skipped when no model was found, but the port and
// the mapping are closed in either case. The pointer is cleared last, because the menu and the
// Preferences take it as the sign that a loader is present.
void CMainFrame::CloseLoader() {
    if (!Loader) return;
    if (Loader->m_model != kLoaderNone) Loader->ClearError();
    Loader->ClosePort();
    Loader->CloseMapping();
    delete Loader;
    Loader = nullptr;
}

// --- Views ------------------------------------------------------------------------------------

void CMainFrame::CreateOrActivateFrame(fw::CDocTemplate* docTemplate,
                                       const fw::CRuntimeClass* viewClass, bool makeVisible) {
    // Takes the document from the active child window and stores it in ActiveDocument, so opening
    // a view also changes the document that the other commands act on. If the child's document is
    // no CRVKDoc, ActiveDocument becomes null and nothing opens.
    fw::CMDIChildWnd* child = MDIGetActive();
    if (!child) return;
    ActiveDocument = dynamic_cast<CRVKDoc*>(child->GetActiveDocument());
    if (!ActiveDocument || !viewClass) return;
    fw::POSITION pos = ActiveDocument->GetFirstViewPosition();
    while (pos) {
        fw::CView* view = ActiveDocument->GetNextView(pos);
        // Compares the exact class name. A view of a derived class does not match its base, so
        // asking for the base view opens one of its own.
        if (std::strcmp(view->GetRuntimeClass()->m_lpszClassName, viewClass->m_lpszClassName) != 0)
            continue;
        if (fw::CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
        // An open chart shows what the document holds now.
        if (auto* chart = dynamic_cast<CSingleChartView*>(view)) chart->RefreshChart();
        ActiveDocument->UpdateAllViews(nullptr, HINT_CONTROLS);
        return;
    }
    if (!docTemplate) return;
    // Reached when the document has no such view yet: the new frame is made on the same document,
    // which then has one view more.
    fw::CFrameWnd* frame = docTemplate->CreateNewFrame(ActiveDocument, nullptr);
    if (frame) docTemplate->InitialUpdateFrame(frame, ActiveDocument, makeVisible);
}

// Finds the class by its name at run time, so a view can be opened here without its header. The
// template may be null; a view that is already open is then still activated.
void CMainFrame::ShowView(fw::CDocTemplate* docTemplate, const char* viewClass) {
    // A view that has not been built has no class and no template: nothing opens.
    if (const fw::CRuntimeClass* cls = fw::CRuntimeClass::FromName(viewClass))
        CreateOrActivateFrame(docTemplate, cls, true);
}

// Answers whether a command has something to open; passing conditions such as a busy drive are
// added in AddCommands. Commands that open a view depend on its template, and the error rate and
// analog commands ask for the template of the present MediaMode, the same choice that
// OnShowErrorRates and OnShowAnalog make.
bool CMainFrame::IsActionAvailable(unsigned id) const {
    const CRVKApp& app = *m_pApp;
    switch (id) {
    case ID_TEST_MAIN:
    case ID_EJECT:
    case ID_LOADER_COMMAND:
    case ID_HELP_WEBSITE:
    case ID_PREFERENCES:
    case ID_CAL_CD_Z6:
    case ID_CAL_CD_RM3_BETA:
    case ID_CAL_CD_RM3_I11:
    case ID_CAL_CD_WX2:
    case ID_CAL_DVD_SL:
    case ID_CAL_DVD_PLUSR:
        return true;
    case ID_SHOW_ERROR_RATES:
        return (MediaMode == kMediaDvd ? app.YrnMainViewTemplate : app.MainViewTemplate) != nullptr;
    case ID_SHOW_ANALOG:
        return (MediaMode == kMediaDvd ? app.DvdAnalogViewTemplate : app.AnalogViewTemplate) !=
               nullptr;
    case ID_FILE_PRINT_ALL:
        return app.ErrorChartsTemplate != nullptr;
    case ID_VIEW_SUMMARY:
        return app.SummaryTemplate != nullptr;
    case ID_VIEW_TOC:
        return app.TocTemplate != nullptr;
    case ID_VIEW_VOLDESC:
        return app.VolDescTemplate != nullptr;
    case ID_VIEW_CDTEXT:
        return app.CdTextTemplate != nullptr;
    case ID_VIEW_DATA_DISC:
        return app.DiscDataTemplate != nullptr;
    case ID_VIEW_DATA_FILE:
        return app.FileDataTemplate != nullptr;
    case ID_TEST_VERIFY:
        return app.VerifyTemplate != nullptr;
    case ID_CHART:
        return app.SingleChartTemplate != nullptr;
    case ID_SIGNATURE_CREATE:
    case ID_SIGNATURE_VALIDATE:
        return true;
    case ID_VIEW_DRIVES:
    case ID_CHECK_POSTGAP:
    case ID_CHECK_SKEW:
        return true;
    default:
        // The dialogs (image creation, drives list, ISO 9660, postgap, skew, Preferences)
        // join with their tools.
        return false;
    }
}

// --- Commands ---------------------------------------------------------------------------------

bool CMainFrame::HaveActiveDocument(bool quiet) {
    // With quiet set the refusal shows no message; the table of contents and volume descriptor
    // commands use it that way.
    if (ActiveDocument) return true;
    // The document may have closed under the command; never act on a stale pointer.
    if (!quiet) AfxMessageBox("No Active Drive", MB_OK);
    return false;
}

// Needs an ActiveDocument. Callers therefore write it after HaveActiveDocument in one condition,
// where the short circuit keeps it from running on a null pointer.
bool CMainFrame::NotBlank() {
    if (ActiveDocument->DiscInfo.DiscKind != kDiscKindBlank) return true;
    AfxMessageBox("Disc is Blank!", MB_ICONSTOP);
    return false;
}

// Needs an ActiveDocument, as NotBlank does. The disc kind is tested first, then the state: 0
// means no disc, 1 ready, anything higher busy. The first refusal shows its message and ends the
// checks, so the operator gets one message at most.
bool CMainFrame::DataDiscReady() {
    const CRVKDoc& doc = *ActiveDocument;
    if (doc.DiscInfo.DiscKind == kDiscKindAudio) {
        AfxMessageBox("Disc is not a Data Disc!", MB_OK);
        return false;
    }
    if (doc.TestState == 0) {
        AfxMessageBox("No Disc in Drive", MB_ICONSTOP);
        return false;
    }
    if (doc.TestState > 1) {
        AfxMessageBox("Drive Busy!", MB_OK);
        return false;
    }
    return NotBlank();
}

void CMainFrame::OnTestMain() {
    if (!m_pApp->MainTestView) {
        AfxMessageBox("No Active Drive", MB_OK);
        return;
    }
    // Sends the view the command of its own start button, so a start from the menu takes the same
    // path as a click in the view.
    fw::SendMessage(rvk::MainViewWindow(m_pApp->MainTestView), fw::WM_COMMAND, IDC_START_BUTTON);
}

// During an error or analog test the command stops the test and returns without ejecting, so the
// operator has to ask again once the test has ended. Otherwise the eject goes to the drive as a
// serial command.
void CMainFrame::OnEject() {
    if (!HaveActiveDocument()) return;
    if (ErrorTestRunning(ActiveDocument->TestState)) {
        if (m_pApp->MainTestView)
            fw::SendMessage(rvk::MainViewWindow(m_pApp->MainTestView), fw::WM_COMMAND,
                            IDC_STOP_BUTTON);
        return;
    }
    if (!ActiveDocument->m_pDevice) {
        AfxMessageBox("No Active Drive", MB_OK);
        return;
    }
    ActiveDocument->m_pDevice->SendSerialCommand(0x20);
}

void CMainFrame::OnFileCreateImage() {
    if (!HaveActiveDocument() || !NotBlank()) return;
    CCreateImage dialog(this);
    dialog.DoModal();
}

// Opens the error view first if there is no main test view, then the page with all error charts.
// When that page is done, WM_PRINT_ALL_DONE leads to OnPrintAllDone, which adds the analog page or
// ends the run.
void CMainFrame::OnFilePrintAll() {
    if (!m_pApp->MainTestView) OnShowErrorRates();
    ShowView(m_pApp->ErrorChartsTemplate, "CAllErrorChartView");
    // No page opened: there is no run to wait for.
    if (!ActiveDocument || !HasView(*ActiveDocument, "CAllErrorChartView")) PrintAllDone = true;
}

void CMainFrame::OnViewSummary() {
    ShowView(m_pApp->SummaryTemplate, "CViewSummary");
}

void CMainFrame::OnViewToc() {
    if (!HaveActiveDocument(true) || !NotBlank()) return;
    ShowView(m_pApp->TocTemplate, "CTOCView");
}

void CMainFrame::OnViewVolDesc() {
    if (!HaveActiveDocument(true) || !NotBlank()) return;
    ShowView(m_pApp->VolDescTemplate, "CVTOCView");
}

void CMainFrame::OnViewCdText() {
    ShowView(m_pApp->CdTextTemplate, "CTextView");
}

void CMainFrame::OnViewDataDisc() {
    // Returns without a message, as the update handler in AddCommands greys the menu item under
    // the same two conditions.
    if (m_pApp->AnalyzerCount <= 0 || m_pApp->BusyFlag) return;
    if (!HaveActiveDocument()) return;
    // The document's state, not a poll of our own: a poll here could take the one report of
    // a new disc, which then would never be read.
    const uint32_t state = ActiveDocument->TestState;
    if (state == 0) {
        AfxMessageBox("No Disc in Drive", MB_ICONSTOP);
        return;
    }
    if (state != 1) {
        AfxMessageBox("Drive is Busy", MB_OK);
        return;
    }
    if (!NotBlank()) return;
    ShowView(m_pApp->DiscDataTemplate, "CViewDisc");
}

void CMainFrame::OnViewDataFile() {
    fw::CMDIChildWnd* child = MDIGetActive();
    if (!child || !child->GetActiveDocument()) return;
    // An image viewer open on the document closes its image and asks for a new one.
    fw::CDocument* document = child->GetActiveDocument();
    for (fw::POSITION pos = document->GetFirstViewPosition(); pos;)
        if (auto* viewer = dynamic_cast<CViewFile*>(document->GetNextView(pos))) {
            viewer->CloseImageFile();
            viewer->OnInitialUpdate();
            return;
        }
    ShowView(m_pApp->FileDataTemplate, "CViewFile");
}

void CMainFrame::OnViewDrives() {
    CSCSIView dialog(this);
    // The dialog borrows the application's device list and devices. It is modal and local, so it
    // is gone before this method returns.
    dialog.DeviceList = m_pApp->DeviceList.get();
    dialog.Devices = &m_pApp->Devices;
    dialog.DoModal();
}

void CMainFrame::OnCheckIso9660() {
    if (!MDIGetActive()) return;
    if (!HaveActiveDocument() || !DataDiscReady()) return;
    // A new dialog each time; the frame keeps the last one until it goes.
    auto* dialog = new CISO9660(this);
    Iso9660Dlg = dialog;
    dialog->OnDestroyed = [this, dialog] {
        // Compares before clearing: Iso9660Dlg may already point to a newer dialog, and the end of
        // an older one must not wipe that pointer.
        if (Iso9660Dlg == dialog) Iso9660Dlg = nullptr;
    };
}

void CMainFrame::OnCheckPostgap() {
    if (!HaveActiveDocument() || !DataDiscReady()) return;
    CPostGap dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnCheckSkew() {
    if (!HaveActiveDocument() || !DataDiscReady()) return;
    CSkew dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnTestVerify() {
    if (!HaveActiveDocument() || !NotBlank()) return;
    if (m_pApp->AnalyzerCount <= 0 || m_pApp->BusyFlag) return;
    ShowView(m_pApp->VerifyTemplate, "CVerify");
}

void CMainFrame::OnSignatureCreate() {
    OpenSignatureDialog(true);
}

void CMainFrame::OnSignatureValidate() {
    OpenSignatureDialog(false);
}

void CMainFrame::OpenSignatureDialog(bool create) {
    if (!HaveActiveDocument() || !NotBlank()) return;
    const uint8_t mode = ActiveDocument->DiscInfo.RecordMode;
    // Modes 0, 1 and 5 pass silently; mode 2, for example, brings the warning. It is only a
    // warning, and the dialog opens afterwards all the same.
    if (mode > 1 && mode != 5)
        AfxMessageBox("WARNING: This function may fail if disc is not\n\r recorded "
                      "Disc-At-Once or Session-At-Once!\n\r  Check Record Mode.",
                      MB_OK);
    // One signature dialog at a time, for both purposes: asking to validate while the create
    // dialog is open changes nothing. OnDestroyed clears the pointer and makes room for the next.
    if (ShaDlg) return;
    ShaDlg = new CSha(this);
    ShaDlg->CreateMode = create ? 1 : 0;
    ShaDlg->OnDestroyed = [this] { ShaDlg = nullptr; };
    ShaDlg->CreateModeless();
}

void CMainFrame::OnChart() {
    ShowView(m_pApp->SingleChartTemplate, "CSingleChartView");
}

void CMainFrame::OnPreferences() {
    // The pages are local objects that get copies of the settings before the sheet is shown. Edits
    // reach the frame only through OnConfirm, which calls ApplyPreferences, so leaving the sheet
    // without confirming needs no undo.
    fw::CPropertySheet sheet("Preferences", this);
    auto options = std::make_unique<COptions>();
    auto calibrate = std::make_unique<CCalibrate>();
    options->CDSpeed = CDSpeed;
    options->DVDSpeed = DVDSpeed;
    options->RVKPort = RVKPort;
    options->LoaderPort = LoaderPort;
    options->PostGapTest = PostGapTest;
    options->Append = Append;
    options->WriteMode = WriteMode;
    options->DoSignatureTest = DoSignatureTest;
    options->AutoX = AutoX;
    options->EnterUser = EnterUser;
    // CDTests and DVDTests are bit sets that the page shows as check boxes. CDTests 2, for
    // example, gives Analog off and AnalogOnly on; DVDTests 3 gives both Sum1 and Sum8.
    options->Analog = (CDTests & 1) != 0;
    options->AnalogOnly = (CDTests & 2) != 0;
    options->Sum1 = (DVDTests & 1) != 0;
    options->Sum8 = (DVDTests & 2) != 0;
    options->BlankTest = BlankTest;
    options->QS = QS;
    options->CSVType = CSVType;
    options->ModulePresent = m_pApp->ModulePresent;
    options->Px32Mode = m_pApp->CommandLine.Px32Mode;
    options->LotusFormat = m_pApp->CommandLine.LotusFormat;
    options->OnConfirm = [this] { ApplyPreferences(); };
    auto c1c2Alarms = std::make_unique<CC1C2Alarms>();
    c1c2Alarms->Load(AlarmLimits);
    auto analogAlarms = std::make_unique<CAnalogAlarms>();
    analogAlarms->Load(AlarmLimits);
    calibrate->Values = Calibration;
    auto automation = std::make_unique<CAutomation>();
    automation->Automation = Automation;
    automation->AutoSavePrompt = AutoSavePrompt;
    automation->Shake = Shake;
    automation->NoReject = NoReject;
    automation->AutoPrintEnable = AutoPrintEnable;
    automation->AutoPrintAllCharts = AutoPrintAllCharts;
    automation->AutoPrintSummary = AutoPrintSummary;
    automation->AutoPrintErrorView = AutoPrintErrorView;
    automation->AutoPrintAnalogView = AutoPrintAnalogView;
    // The page holds an index counted from 0, the frame a count from 1: MaxPages 4 is shown as
    // index 3, and ApplyAutomation adds the 1 again.
    automation->MaxPagesIndex = MaxPages - 1;
    automation->LoaderPresent = Loader != nullptr;
    automation->LoaderModel = Loader ? int(Loader->m_model) : 0;
    sheet.AddPage(options.get());
    sheet.AddPage(c1c2Alarms.get());
    sheet.AddPage(analogAlarms.get());
    sheet.AddPage(calibrate.get());
    sheet.AddPage(automation.get());
    // ApplyPreferences finds the pages through these pointers. They are valid only while the sheet
    // runs and are cleared straight after it, because the pages are freed when this method
    // returns.
    OptionsPage = options.get();
    C1C2AlarmsPage = c1c2Alarms.get();
    AnalogAlarmsPage = analogAlarms.get();
    CalibratePage = calibrate.get();
    AutomationPage = automation.get();
    sheet.DoModal();
    OptionsPage = nullptr;
    C1C2AlarmsPage = nullptr;
    AnalogAlarmsPage = nullptr;
    CalibratePage = nullptr;
    AutomationPage = nullptr;
}

// Covers states from 0x20 up and a test that is just ending. Without a document nothing is busy.
bool CMainFrame::AnalyzerBusy() const {
    return ActiveDocument && (ActiveDocument->TestState >= 0x20 || ActiveDocument->TestEnding);
}

// Asks for a running load cycle instead of the test state, and that counts even without a
// document. A test that is ending blocks the loader as it blocks the analyzer.
bool CMainFrame::LoaderBusy() const {
    return rvk::views::StartLoadCycleRunning() || (ActiveDocument && ActiveDocument->TestEnding);
}

namespace {
constexpr char kDriveBusy[] = "Drive Busy! Port and automation changes were not applied.";

// The settings password for a guarded page: true when given; otherwise the refusal is shown.
bool PasswordGiven() {
    CPassword password;
    if (password.DoModal() == CPassword::kAccepted) return true;
    AfxMessageBox("Cannot Change Alarms", MB_OK);
    return false;
}

// A guarded page changed: its values go into force with the password (take); either way the
// page then shows the settings in force (reload) and is no longer modified.
void ApplyGuarded(fw::CPropertyPage& page, int& modified, const std::function<void()>& take,
                  const std::function<void()>& reload) {
    if (!modified) return;
    // Cleared before the password is asked and not set again on a refusal: the edits are then
    // dropped, and the next apply does not ask for the same page again.
    modified = 0;
    if (PasswordGiven()) take();
    reload();
    // Writes the reloaded values into the controls. Without it a refused page would go on showing
    // the numbers that were typed.
    page.UpdateData(false);
    page.SetModified(false);
}
} // namespace

void CMainFrame::SendAlarmLimits() {
    if (!ActiveDocument) return;
    // A DVD document's "Error Rates" holds the DVD items.
    if (MediaMode == kMediaDvd)
        ActiveDocument->SetDvdAlarmLimits();
    else
        ActiveDocument->SetCircAlarmLimits();
    // The analog limits are sent for both media; only the error limits depend on MediaMode. The
    // views are told last, when the document has both sets.
    ActiveDocument->SetAnalogAlarmLimits();
    ActiveDocument->UpdateAllViews(nullptr, HINT_GRADE);
}

void CMainFrame::ApplyAutomation(CAutomation& page) {
    // Four cases follow: a switch while the loader is busy is turned back, off to on looks for a
    // loader, on to off closes it, and in the rest the flag is simply copied. The plain settings
    // below are taken over in all four, even after a refused switch.
    page.Modified = 0;
    const bool noLoaderSwitch = m_pApp->CommandLine.NoAutoloader;
    // A change of Shake counts as a switch only for a loader of model 3. For any other loader it
    // is stored further down without asking whether the loader is busy.
    const bool switching =
        page.Automation != Automation || (Loader && Loader->m_model == 3 && page.Shake != Shake);
    if (switching && LoaderBusy()) {
        // The loader a test uses stays as it is; the page shows it again.
        page.Automation = Automation;
        page.Shake = Shake;
        page.UpdateData(false);
        if (!m_busyShown) AfxMessageBox(kDriveBusy, MB_OK);
        m_busyShown = true;
    } else if (!Automation && page.Automation && !noLoaderSwitch) {
        // Set before the call because InitAutoloader returns at once while Automation is 0. If no
        // loader comes of it, the flag is taken back below.
        Automation = 1;
        if (!Loader) InitAutoloader();
        if (Loader) {
            page.EnableShakeDisc(Loader->m_model == 3);
            if (m_pApp->MainTestView) m_pApp->MainTestView->EnableControls();
        } else {
            // No loader answered: automation stays off, and the page says so.
            Automation = 0;
            page.Automation = 0;
            page.UpdateData(false);
        }
    } else if (Automation && Loader && !page.Automation && !noLoaderSwitch) {
        // Reached only with a loader in hand. The main view's controls are renewed after
        // CloseLoader, when the pointer is already null.
        Automation = 0;
        page.EnableShakeDisc(false);
        CloseLoader();
        if (m_pApp->MainTestView) m_pApp->MainTestView->EnableControls();
    } else {
        // Nothing to open or close: the flag is unchanged, there is no loader to close, or the
        // command line rules the autoloader out.
        Automation = page.Automation;
    }
    if (Loader && Loader->m_model == 3 && page.Shake != Shake) {
        // Stored before SyncShakeSetting, since the loader gets Shake through the callback from
        // InitAutoloader. After a refused switch the page already has the old value again, so this
        // block is passed over.
        Shake = page.Shake;
        Loader->SyncShakeSetting();
    }
    Shake = page.Shake;
    NoReject = page.NoReject;
    AutoSavePrompt = page.AutoSavePrompt;
    AutoPrintEnable = page.AutoPrintEnable;
    AutoPrintSummary = page.AutoPrintSummary;
    AutoPrintAllCharts = page.AutoPrintAllCharts;
    AutoPrintErrorView = page.AutoPrintErrorView;
    AutoPrintAnalogView = page.AutoPrintAnalogView;
    MaxPages = page.MaxPagesIndex + 1;
    page.SetModified(false);
}

void CMainFrame::ApplyPreferences() {
    // One apply shows the busy message at most once. The port part below and ApplyAutomation both
    // set this flag, and the latter looks at it before it speaks.
    m_busyShown = false;
    namespace serial = rvk::serial;
    if (COptions* page = OptionsPage; page && page->Modified) {
        // Clearing the flag first means that a second apply without new edits skips this page,
        // together with its closing and opening of ports.
        page->Modified = 0;
        AutoX = page->AutoX;
        Append = page->Append;
        WriteMode = page->WriteMode;
        PostGapTest = page->PostGapTest;
        DoSignatureTest = page->DoSignatureTest;
        EnterUser = page->EnterUser;
        CSVType = page->CSVType;
        QS = page->QS;
        // A running test keeps the scan it started with.
        if (!AnalyzerBusy()) g_testThreadBlock.QuickScanOn = uint32_t(QS);
        // Replaces the two lowest bits and keeps the higher ones: with DVDTests 6 and only Sum1
        // checked, 6 & ~3 is 4, and 4 | 1 gives 5. CDTests on the next line is replaced as a
        // whole.
        DVDTests = (DVDTests & ~3) | (page->Sum1 ? 1 : 0) | (page->Sum8 ? 2 : 0);
        CDTests = page->Analog ? 1 : 0;
        // Overrides the bits just set. On a CD it leaves CDTests at 2; on a DVD CDTests becomes 1
        // and DVDTests 0, which also drops the higher bits kept above.
        if (page->AnalogOnly) {
            if (MediaMode == kMediaDvd) {
                CDTests = 1;
                DVDTests = 0;
            } else {
                CDTests = 2;
            }
        }
        BlankTest = page->BlankTest;
        CDSpeed = page->CDSpeed;
        DVDSpeed = page->DVDSpeed;

        // A port counts as busy only if the operator changed it, so other options can be applied
        // during a test without any message.
        const bool portBusy = page->RVKPort != RVKPort && AnalyzerBusy();
        const bool loaderBusy = page->LoaderPort != LoaderPort && LoaderBusy();
        if (portBusy || loaderBusy) {
            // The ports a running test or load cycle uses stay; the page shows them again.
            if (portBusy) page->RVKPort = RVKPort;
            if (loaderBusy) page->LoaderPort = LoaderPort;
            page->UpdateData(false);
            AfxMessageBox(kDriveBusy, MB_OK);
            m_busyShown = true;
        }
        // Compared again after the block above: a port that was put back now equals the setting,
        // so it is neither closed nor opened here.
        const bool portChanged = page->RVKPort != RVKPort;
        const bool loaderChanged = page->LoaderPort != LoaderPort;
        if (portChanged) {
            RVKPort = page->RVKPort;
            // OpenComPort would close the old port too, but it is not called for port 0; without
            // this step choosing no port would leave the old one open.
            if (ComPort != serial::kInvalidPort) {
                serial::ClosePort(ComPort);
                ComPort = serial::kInvalidPort;
            }
            if (RVKPort != 0) OpenComPort(RVKPort);
            // The device has its own copy of the handle, which would still name the port just
            // closed. If the new port failed to open, the device gets the invalid handle.
            if (ActiveDocument && ActiveDocument->m_pDevice)
                ActiveDocument->m_pDevice->m_hSerialPort = ComPort;
        }
        if (loaderChanged) {
            LoaderPort = page->LoaderPort;
            if (Loader) {
                // A loader is made again on the new port; "NONE" leaves none.
                CloseLoader();
                if (LoaderPort != 0) InitAutoloader();
            } else {
                AfxMessageBox("Please re-start the program to\n\rinitalize AutoLoader", MB_OK);
            }
        }
        // Sent by the disc poll once the drive is ready and no test reads.
        if (m_pApp->AnalyzerCount > 0 && ActiveDocument && ActiveDocument->m_pDevice)
            ActiveDocument->PendingSpeed = MediaMode == kMediaCd ? CDSpeed : DVDSpeed;
        if (m_pApp->MainTestView) m_pApp->MainTestView->EnableControls();
    }
    // The two alarm pages in page order, each behind its own password.
    auto applyAlarms = [this](auto* page) {
        // One generic lambda serves both alarm page types, which share Load, Store and Modified.
        // Load after Store shows the limits as the settings now hold them.
        if (!page) return;
        ApplyGuarded(
            *page, page->Modified,
            [&] {
                page->Store(AlarmLimits);
                SendAlarmLimits();
            },
            [&] { page->Load(AlarmLimits); });
    };
    applyAlarms(C1C2AlarmsPage);
    applyAlarms(AnalogAlarmsPage);
    if (CCalibrate* page = CalibratePage)
        ApplyGuarded(
            *page, page->Modified, [&] { Calibration = page->Values; },
            [&] { page->Values = Calibration; });
    if (CAutomation* page = AutomationPage; page && page->Modified) ApplyAutomation(*page);
    if (OptionsPage) OptionsPage->SetModified(false);
    // Runs at each apply, even when no page was modified or a password was refused. What is saved
    // are the frame's members, not the pages, so refused edits do not get into the profile.
    if (fw::Profile* profile = m_pApp->GetProfile()) SaveSettings(*profile, m_pApp->Password);
}

void CMainFrame::OnShowErrorRates() {
    if (MediaMode == kMediaDvd)
        ShowView(m_pApp->YrnMainViewTemplate, "CYRNMainView");
    else
        ShowView(m_pApp->MainViewTemplate, "CRVKMainView");
}

void CMainFrame::OnShowAnalog() {
    if (MediaMode == kMediaDvd)
        ShowView(m_pApp->DvdAnalogViewTemplate, "CDVDAnalogView");
    else
        ShowView(m_pApp->AnalogViewTemplate, "CAnalogView");
}

void CMainFrame::OnLoaderCommand() {
    if (!Loader) return;
    // Reset may leave the loader without a model. It is then closed, and the update handler greys
    // the command because Loader is null.
    Loader->Reset();
    // A loader whose mutex could not be had is disabled, as at start-up.
    if (Loader->m_model == kLoaderNone) CloseLoader();
}

void CMainFrame::OnHelpWebsite() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(rvk::res::kMakerWebSite)));
}

namespace {
// The CAL commands in the order of their CalibrationDisc values, 1 to 6.
constexpr unsigned kCalibrationDiscs[] = {ID_CAL_CD_Z6,  ID_CAL_CD_RM3_BETA, ID_CAL_CD_RM3_I11,
                                          ID_CAL_CD_WX2, ID_CAL_DVD_SL,      ID_CAL_DVD_PLUSR};
} // namespace

// Leaves one item checked and clears the other five. A value outside 1 to 6, such as 0, clears
// them all.
void CMainFrame::CheckCalibrationDisc(int disc) {
    for (int i = 0; i < 6; ++i)
        GetMenu()->CheckMenuItem(kCalibrationDiscs[i],
                                 i + 1 == disc ? fw::MF_CHECKED : fw::MF_UNCHECKED);
}

// The place in the table plus 1 is the stored value: ID_CAL_CD_WX2 has index 3 and gives disc 4,
// for which CCalResult::Headings has "Trk 4". A results window that is already open keeps its
// headings, as it reads the disc only when it is initialised.
void CMainFrame::OnCalibrationDisc(unsigned commandId) {
    for (int i = 0; i < 6; ++i)
        if (kCalibrationDiscs[i] == commandId) {
            m_pApp->CommandLine.CalibrationDisc = i + 1;
            CheckCalibrationDisc(i + 1);
        }
}

void CMainFrame::ShowCalibrationResults(int firstItem, const std::array<std::string, 5>& texts) {
    if (!CalResultDlg) {
        // Its close clears the pointer, so a later pass never writes into a freed dialog.
        CalResultDlg = new CCalResult(this);
        CalResultDlg->OnDestroyed = [this] { CalResultDlg = nullptr; };
        CalResultDlg->CreateModeless();
    }
    // firstItem is the id of a column's top field, one of the four constants in CCalResult. With
    // 1167, the second DVD column, the five texts go to the fields 1167 to 1171.
    for (int i = 0; i < 5; ++i)
        CalResultDlg->SetDlgItemText(firstItem + i, texts[size_t(i)]);
}

intptr_t CMainFrame::OnPrintAllDone() {
    // The analog page follows only if the document's run counters call for it. When it opens, the
    // method returns with PrintAllDone still unset, because the run is not over yet.
    if (ActiveDocument && (ActiveDocument->TestsRun > 1 || ActiveDocument->RunKinds > 3)) {
        if (!AnalogView) OnShowAnalog();
        // ShowView may set ActiveDocument anew from the active child, even to null, so the pointer
        // is tested again before its views are searched.
        ShowView(m_pApp->AnalogChartsTemplate, "CAllAnalogChartView");
        // The analog page ends the run when it has printed or closed.
        if (ActiveDocument && HasView(*ActiveDocument, "CAllAnalogChartView")) return 0;
    }
    // No analog page follows: the run is over.
    PrintAllDone = true;
    return 0;
}

// Matches the exact class name, like CreateOrActivateFrame, so the two agree on whether a view is
// already open.
bool CMainFrame::HasView(CRVKDoc& document, const char* viewClass) {
    for (fw::POSITION pos = document.GetFirstViewPosition(); pos;)
        if (std::strcmp(document.GetNextView(pos)->GetRuntimeClass()->m_lpszClassName, viewClass) ==
            0)
            return true;
    return false;
}

void CMainFrame::AddCommands() {
    // The table binds a command id to a member function without arguments. The loop below gives
    // each entry a handler and an update handler, so a new command of this form needs only a line
    // here, plus its case in IsActionAvailable to be enabled.
    struct Entry {
        unsigned id;
        void (CMainFrame::*handler)();
    };
    static constexpr Entry kCommands[] = {
        {ID_TEST_MAIN, &CMainFrame::OnTestMain},
        {ID_EJECT, &CMainFrame::OnEject},
        {ID_FILE_CREATE_IMAGE, &CMainFrame::OnFileCreateImage},
        {ID_FILE_PRINT_ALL, &CMainFrame::OnFilePrintAll},
        {ID_VIEW_SUMMARY, &CMainFrame::OnViewSummary},
        {ID_VIEW_TOC, &CMainFrame::OnViewToc},
        {ID_VIEW_VOLDESC, &CMainFrame::OnViewVolDesc},
        {ID_VIEW_CDTEXT, &CMainFrame::OnViewCdText},
        {ID_VIEW_DATA_DISC, &CMainFrame::OnViewDataDisc},
        {ID_VIEW_DATA_FILE, &CMainFrame::OnViewDataFile},
        {ID_VIEW_DRIVES, &CMainFrame::OnViewDrives},
        {ID_CHECK_ISO9660, &CMainFrame::OnCheckIso9660},
        {ID_CHECK_POSTGAP, &CMainFrame::OnCheckPostgap},
        {ID_CHECK_SKEW, &CMainFrame::OnCheckSkew},
        {ID_TEST_VERIFY, &CMainFrame::OnTestVerify},
        {ID_SIGNATURE_CREATE, &CMainFrame::OnSignatureCreate},
        {ID_SIGNATURE_VALIDATE, &CMainFrame::OnSignatureValidate},
        {ID_CHART, &CMainFrame::OnChart},
        {ID_PREFERENCES, &CMainFrame::OnPreferences},
        {ID_SHOW_ERROR_RATES, &CMainFrame::OnShowErrorRates},
        {ID_SHOW_ANALOG, &CMainFrame::OnShowAnalog},
        {ID_LOADER_COMMAND, &CMainFrame::OnLoaderCommand},
        {ID_HELP_WEBSITE, &CMainFrame::OnHelpWebsite},
    };
    for (const Entry& e : kCommands) {
        // Handler and id are copied into locals so that the lambdas hold values of their own; they
        // run long after this loop has ended.
        const auto handler = e.handler;
        OnCommandId(e.id, [this, handler] { (this->*handler)(); });
        const unsigned id = e.id;
        OnUpdateCommandId(id, [this, id](CCmdUI& ui) {
            // The switch mostly narrows this answer with conditions of the moment, such as a free
            // analyzer or CD media. The loader command is the exception: there the answer is
            // replaced by whether a loader exists.
            bool enabled = IsActionAvailable(id);
            switch (id) {
            case ID_FILE_CREATE_IMAGE:
            case ID_TEST_VERIFY:
            case ID_VIEW_DATA_DISC:
                enabled = enabled && m_pApp->AnalyzerCount > 0 && !m_pApp->BusyFlag;
                break;
            case ID_CHECK_POSTGAP:
            case ID_CHECK_SKEW:
                enabled = enabled && MediaMode == kMediaCd;
                break;
            case ID_LOADER_COMMAND:
                enabled = Loader != nullptr;
                break;
            default:
                break;
            }
            ui.Enable(enabled);
        });
    }
    // These six share one handler that needs the command id, which the table's handler type cannot
    // pass, so they are registered apart from it.
    for (unsigned id : {ID_CAL_CD_Z6, ID_CAL_CD_RM3_BETA, ID_CAL_CD_RM3_I11, ID_CAL_CD_WX2,
                        ID_CAL_DVD_SL, ID_CAL_DVD_PLUSR})
        OnCommandId(id, [this, id] { OnCalibrationDisc(id); });
    // The framework's printer setup.
    OnCommandId(ID_FILE_PRINT_SETUP, [] { fw::RunPrintSetup(); });
    OnUpdateCommandId(ID_FILE_PRINT_SETUP, [](CCmdUI& ui) { ui.Enable(true); });
}

// --- Status-bar panes -------------------------------------------------------------------------

void CMainFrame::UpdateProgressPane(CCmdUI& ui, CRVKDoc* document) {
    if (!document) return;
    char text[32];
    // The text is rounded to one decimal while the bar gets the whole part only: 42.37 shows as
    // "42.4%" and sets the bar to 42.
    std::snprintf(text, sizeof text, "%.1f%%", double(document->ProgressPercent));
    ui.SetText(text);
    if (m_wndStatusBar) m_wndStatusBar->SetProgress(int(document->ProgressPercent));
}

void CMainFrame::AddPaneUpdates() {
    OnUpdateCommandId(ID_INDICATOR_STATE, [this](CCmdUI& ui) {
        ui.Enable(true);
        // Owner-drawn again each time, with no text: the bar repaints the state word.
        if (m_wndStatusBar) {
            const int index = m_wndStatusBar->CommandToIndex(ID_INDICATOR_STATE);
            m_wndStatusBar->SetPaneStyle(index,
                                         m_wndStatusBar->GetPaneStyle(index) | fw::SBT_OWNERDRAW);
            m_wndStatusBar->update(m_wndStatusBar->GetItemRect(index));
        }
        ui.SetText("");
    });
    OnUpdateCommandId(ID_INDICATOR_SPEED, [this](CCmdUI& ui) {
        // Each early return leaves the pane as it was, with neither text nor enabled state set.
        if (m_pApp->AnalyzerCount <= 0 || !ActiveDocument || m_pApp->BusyFlag) return;
        const CRVKDevice* device = ActiveDocument->m_pDevice;
        if (!device) return;
        // The same index means different speeds on the two media: index 2 is "8X MAX" on a DVD and
        // "4X" on a CD. In the blank scan state 0x80 a DVD shows "16X MAX" whatever the index is.
        const uint32_t index = device->m_speedIndex;
        const uint32_t state = ActiveDocument->TestState;
        const char* speed = nullptr;
        bool qs = QS != 0;
        if (MediaMode == kMediaDvd) {
            static const char* const kDvd[] = {"2X",      "5X MAX",  "8X MAX",
                                               "12X MAX", "16X MAX", "16X MAX"};
            if (state == 0x80)
                speed = "16X MAX";
            else if (index < 6)
                speed = kDvd[index];
            // On a DVD "QS" is shown only while bit 0x20 or 0x100 of the state is set; on a CD it
            // stands whenever the setting is on.
            qs = qs && ((state & 0x20) != 0 || (state & 0x100) != 0);
        } else {
            static const char* const kCd[] = {"1X", "2X", "4X", "8X MAX", "20X MAX"};
            if (index < 5)
                speed = kCd[index];
            else if (index == 5)
                speed = m_pApp->CommandLine.Px32Mode ? "32X MAX" : "40X MAX";
        }
        std::string text = speed ? speed : "";
        if (qs) text += " QS";
        // An index beyond the table leaves speed null: the pane is then disabled and its text is
        // empty, or just " QS".
        ui.Enable(speed != nullptr);
        ui.SetText(text);
    });
    OnUpdateCommandId(ID_INDICATOR_PERCENT,
                      [this](CCmdUI& ui) { UpdateProgressPane(ui, ActiveDocument); });
    OnUpdateCommandId(ID_INDICATOR_MODULE, [this](CCmdUI& ui) {
        ui.Enable(true);
        if (m_pApp->ModulePresent) ui.SetText(m_pApp->ModuleVersionText);
    });
}

// --- Messages and closing ---------------------------------------------------------------------

intptr_t CMainFrame::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Handled here and not passed on; other messages go to the base class.
    if (msg == WM_PRINT_ALL_DONE) return OnPrintAllDone();
    return CMDIFrameWnd::OnMessage(msg, wParam, lParam);
}

void CMainFrame::OnClose() {
    // The framework's save question comes first: a refusal leaves everything running.
    if (fw::CDocManager* manager = m_pApp->GetDocManager(); manager && !manager->SaveAllModified())
        return;

    // Then the running test is stopped and its workers are waited for, so that nothing they
    // use is freed under them.
    g_testThreadBlock.Abort = 1;
    // Abort is already set, so the workers are told to end before the drive is. The drive is left
    // alone while BusyFlag is set. Each of the two modes has its own stop call, chosen by the
    // state the device holds itself.
    if (ActiveDocument && ActiveDocument->m_pDevice && !m_pApp->BusyFlag) {
        CRVKDevice* device = ActiveDocument->m_pDevice;
        if (device->m_state == kDriveBlankScan) device->StopScan();
        if (device->m_state == kDriveAnalogTest) device->EndMeasureMode();
    }
    // Ends the reads and writes still pending on the port, so that a worker waiting on one can
    // return before the wait below begins.
    if (ComPort != rvk::serial::kInvalidPort)
        rvk::serial::PurgeComm(ComPort, rvk::serial::PURGE_RXABORT | rvk::serial::PURGE_TXABORT);
    StopTestWorkers(kWorkerStopWaitMs);
    if (ShaDlg) ShaDlg->EndRun(kWorkerStopWaitMs);

    // The axes are fetched from the views, which go when the documents close, and have to be in
    // place before SaveSettings. Graphs 0 to 6 are seven for the main view and seven more for the
    // analog view, if that is open.
    if (m_pApp->MainTestView) {
        for (int graph = 0; graph <= 6; ++graph)
            m_pApp->MainTestView->SaveGraphAxes(graph);
        if (auto* analog = dynamic_cast<CRVKMainView*>(AnalogView))
            for (int graph = 0; graph <= 6; ++graph)
                analog->SaveGraphAxes(graph);
    }
    // Read while the window still exists, and before SaveSettings writes the members to the
    // profile.
    WindowPlacement = fw::GetWindowPlacement(*this).Serialize();
    if (fw::Profile* profile = m_pApp->GetProfile()) SaveSettings(*profile, m_pApp->Password);

    // Only after the workers have been stopped and the settings saved. The documents close while
    // the frame is still there, since they report to it as they go.
    if (fw::CDocManager* manager = m_pApp->GetDocManager()) manager->CloseAllDocuments();
    DestroyWindow();
}
