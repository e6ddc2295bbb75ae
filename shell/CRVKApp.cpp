/*
 * Holds the application object: start-up, the search for drives and the analog module, the
 * document templates and shutdown. InitInstance claims the single instance, opens the profile,
 * finds the drives and analyzers, builds templates and the main frame, opens a document if there
 * is an analyzer, and then looks for the USB module. ExitInstance takes this down and resets what
 * the search found. The drive letters, the device list and the analyzer arrays are shared state:
 * AnalyzerLetter holds indices into CdromLetters, and Devices points into DeviceList.
 */
#include "CRVKApp.h"

#include <QImage>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "CAllAnalogChartView.h"
#include "CAllErrorChartView.h"
#include "CAnalogView.h"
#include "CChildFrame.h"
#include "CDVDAnalogView.h"
#include "CDVDDoc.h"
#include "CInvChildFrame.h"
#include "CMainFrame.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CSingleChartView.h"
#include "CTOCView.h"
#include "CTextView.h"
#include "CVTOCView.h"
#include "CVerify.h"
#include "CViewDisc.h"
#include "CViewFile.h"
#include "CViewSummary.h"
#include "CYRNMainView.h"
#include "CommandIds.h"
#include "MediaMode.h"
#include "Resources.h"
#include "ShellDocumentContext.h"
#include "ShellPrintAllLink.h"
#include "aspi/ManagerLibrary.h"
#include "chartkit/QCVersion.h"
#include "framework/CAnimateCtrl.h"
#include "framework/CDocManager.h"
#include "framework/CMultiDocTemplate.h"
#include "framework/CRecentFileList.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/PrintSystem.h"
#include "framework/Profile.h"
#include "framework/ShellOpenCommand.h"
#include "framework/ShellRegistration.h"
#include "framework/SingleInstance.h"
#include "framework/WindowPlacement.h"
#include "testing/document/CRVKDoc.h"
#include "testing/views/CRVKMainView.h"
#include "usbxpress/SiUsbXp.h"

namespace fw = rvk::framework;
using fw::MB_ICONSTOP;

// Selects the title and the wording of loaded strings. InitInstance uses it for the profile and
// for the analyzer rules, so a 2 has to be set before InitInstance runs.
int InstanceNumber = 1;
CRVKApp theApp;

namespace {

constexpr const char* kAnalyzerName = "VARNET RVK CD ANALYZER";
constexpr const char* kPx32Name = "PLEXTOR CD-ROM PX-32TS";
constexpr const char* kModuleProduct = "Varnet ZTA-1";
constexpr int kModulePrefix = 6;

} // namespace

// The global registrations hold raw pointers to objects this class owns; the destructor withdraws
// them.
CRVKApp::CRVKApp()
    : ChartKitVersion(&rvk::chartkit::QCGetVersion),
      m_documentContext(std::make_unique<rvk::ShellDocumentContext>(*this)) {
    rvk::SetDocumentContext(m_documentContext.get());
    rvk::views::SetViewContext(m_documentContext.get());
    m_printAllLink = std::make_unique<ShellPrintAllLink>(*this);
    rvk::charts::SetPrintAllLink(m_printAllLink.get());
}

// The body runs before the members are destroyed, so the globals are cleared while the objects
// they point to still exist.
CRVKApp::~CRVKApp() {
    rvk::charts::SetPrintAllLink(nullptr);
    rvk::SetDocumentContext(nullptr);
    rvk::views::SetViewContext(nullptr);
}

const char* CRVKApp::Title() {
    return InstanceNumber == 2 ? "RVK2" : "RVK";
}

// Returns 0 for anything that has no letter: an index outside 0 to 1, one at or beyond
// AnalyzerCount, or a stored letter index past the list. With letters "DEG" and AnalyzerLetter[0]
// equal to 2, the call for 0 gives 'G'.
char CRVKApp::AnalyzerDriveLetter(int i) const {
    if (i < 0 || i >= AnalyzerCount || i > 1) return 0;
    int index = AnalyzerLetter[i];
    return index < CdromCount ? CdromLetters[index] : 0;
}

void CRVKApp::WaitAndPumpMessages(uint32_t milliseconds) {
    fw::WaitAndPumpMessages(milliseconds);
}

// Pairs with RestoreOrientation. There is one slot for the saved value, so a second call before
// the restore would save landscape and lose the operator's setting.
void CRVKApp::SetLandscape() {
    fw::PrinterSettings& settings = fw::AppPrinterSettings();
    SavedPrinterOrientation = settings.orientation;
    settings.orientation = fw::DMORIENT_LANDSCAPE;
}

void CRVKApp::RestoreOrientation() {
    fw::AppPrinterSettings().orientation = SavedPrinterOrientation;
}

// InitInstance calls this before it builds the device list, and later searches the same letters to
// match each analyzer to its drive.
void CRVKApp::FindCdromDrives() {
    std::memset(CdromLetters, 0, sizeof CdromLetters);
    CdromCount = 0;
    // The optical drives in the manager's order, each with the letter it maps to an address.
    for (char letter : rvk::aspi::CdromDriveLetters()) {
        // The last byte stays 0 from the memset, which keeps the array a terminated string for the
        // strchr in InitInstance.
        if (CdromCount >= int(sizeof CdromLetters) - 1) break;
        // Letters are kept in upper case only, so 'e' is stored as 'E' and later searches need one
        // form.
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        CdromLetters[CdromCount++] = letter;
    }
    CScsiDevice::SetCdromLetters(CdromLetters, &CdromCount);
}

// Needs m_pDocManager to exist. The manager owns the main view's template and m_viewTemplates owns
// the others; the named members only borrow. They stay valid while the vector grows, because it
// moves the owning pointers and not the templates.
void CRVKApp::CreateTemplates() {
    const std::string rvkDoc = rvk::res::LoadString(rvk::res::IDS_RVK_DOCSTRING, InstanceNumber);
    auto make = [&](const fw::CRuntimeClass* frame, const fw::CRuntimeClass* view) {
        return std::make_unique<fw::CMultiDocTemplate>(rvkDoc, RUNTIME_CLASS(CRVKDoc), frame, view);
    };
    // The templates of the other views join as those views are built; until then their
    // slots stay empty and the commands that use them open nothing.
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CInvChildFrame), RUNTIME_CLASS(CAnalogView)));
    AnalogViewTemplate = m_viewTemplates.back().get();
    auto mainView = make(RUNTIME_CLASS(CInvChildFrame), RUNTIME_CLASS(CRVKMainView));
    // The only template handed to the document manager.
    MainViewTemplate = m_pDocManager->AddDocTemplate(std::move(mainView));
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CViewSummary)));
    SummaryTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(
        make(RUNTIME_CLASS(CInvChildFrame), RUNTIME_CLASS(CAllErrorChartView)));
    ErrorChartsTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(
        make(RUNTIME_CLASS(CInvChildFrame), RUNTIME_CLASS(CAllAnalogChartView)));
    AnalogChartsTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CSingleChartView)));
    SingleChartTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CViewDisc)));
    DiscDataTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CViewFile)));
    FileDataTemplate = m_viewTemplates.back().get();
    // The DVD views, on the DVD document. Its main view's template is not offered by File/New:
    // File/Open, the recent files and DDE open ".yrn" through it.
    const std::string yrnDoc = rvk::res::LoadString(rvk::res::IDS_YRN_DOCSTRING, InstanceNumber);
    const auto makeDvd = [&](const fw::CRuntimeClass* view) {
        return std::make_unique<fw::CMultiDocTemplate>(yrnDoc, RUNTIME_CLASS(CDVDDoc),
                                                       RUNTIME_CLASS(CInvChildFrame), view);
    };
    m_viewTemplates.push_back(makeDvd(RUNTIME_CLASS(CYRNMainView)));
    YrnMainViewTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(makeDvd(RUNTIME_CLASS(CDVDAnalogView)));
    DvdAnalogViewTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CTOCView)));
    TocTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CTextView)));
    CdTextTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CVTOCView)));
    VolDescTemplate = m_viewTemplates.back().get();
    m_viewTemplates.push_back(make(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CVerify)));
    VerifyTemplate = m_viewTemplates.back().get();
    // Evaluated at each call and not here: the main frame does not exist yet when the templates
    // are made, and the drive letters and device list are taken as they are at that moment.
    CVerify::MachineSource = [this] {
        CVerify::Machine machine;
        machine.devices = DeviceList.get();
        // Built from pointer and length; the max keeps a negative count from turning into a huge
        // size_t.
        machine.cdromLetters.assign(CdromLetters, size_t(std::max(0, CdromCount)));
        if (m_pMainWnd) {
            machine.masterDriveReadCd = &m_pMainWnd->MasterDriveReadCd;
            CMainFrame* frame = m_pMainWnd;
            machine.frameCommand = [frame](unsigned id) { frame->OnCmdMsg(id); };
        }
        return machine;
    };
}

// Returns false when the program must not go on. The order matters: the letters come before the
// device list, the analyzers before the frame and its menus, and the document before the module,
// because OpenAnalogModule compares serial numbers with the current document's device.
bool CRVKApp::InitInstance() {
    fw::SetAppTitle(Title());

    // One copy of each program per user.
    m_singleInstance = std::make_unique<fw::SingleInstance>(CMainFrame::WindowClassName());
    const fw::SingleInstance::ClaimResult claim = m_singleInstance->Claim();
    if (claim == fw::SingleInstance::ClaimResult::AlreadyRunning) {
        // A file to open goes to the running program, which answers once it has taken it.
        if (HandOverFile(m_arguments, m_singleInstance->SocketPath())) return false;
        fw::MessageBox(std::string(Title()) + " is already running", {}, MB_ICONSTOP);
        return false;
    }
    // Without the claim a second copy could run on the same analyzer unnoticed.
    if (claim != fw::SingleInstance::ClaimResult::Claimed) {
        fw::MessageBox(std::string(Title()) +
                           " cannot start: " + m_singleInstance->FailureReason() + ".",
                       {}, MB_ICONSTOP);
        return false;
    }

    // The profile tree "Varnet Systems" / title, with the recent-file list of 4 entries.
    m_profile = std::make_unique<fw::Profile>(Title());
    m_profile->SetErrorReporter(
        [](const std::string& message) { fw::AfxMessageBox(message, fw::MB_ICONEXCLAMATION); });
    m_pRecentFileList =
        std::make_unique<fw::CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File", 4);
    m_pRecentFileList->ReadList(*m_profile);
    fw::CRecentFileList::SetForApplication(m_pRecentFileList.get());

    // The charting kit.
    if (!ChartKitVersion || ChartKitVersion() < 3) {
        fw::AfxMessageBox("Old Version of the Charting Tools!\nYour program will abort!");
        rvk::chartkit::QCTerminate();
        return false;
    }

    LogoBitmap = std::make_unique<QImage>(rvk::res::LoadBitmap(rvk::res::IDB_LOGO));
    fw::SetAnimationSource(&rvk::res::LoadAnimation);
    // Starts from fresh defaults, so switches from an earlier start-up in the same process do not
    // linger.
    CommandLine = CRVKCommandLine();
    fw::ParseCommandLine(m_arguments, CommandLine);
    // "32": the drive it names answers only the older form of READ TOC.
    CRVKDevice::SetOldTocForm(CommandLine.Px32Mode);

    // The optical drives and the SCSI list.
    FindCdromDrives();
    DeviceList = std::make_unique<CScsiDeviceList>(true, 5, false);
    if (DeviceList->m_bWrongManager) {
        fw::AfxMessageBox("Wrong ASPI Manager\n\rProgram Will Exit", MB_ICONSTOP);
        return false;
    }
    // Reported but not fatal: start-up goes on, and without an analyzer no document is opened.
    if (DeviceList->GetAdapterCount() == 0)
        fw::MessageBox("No SCSI adapters found.", "ASPI Error", MB_ICONSTOP);

    // The analyzers: at most two, among the first CdromCount records.
    WindowsNT = true;
    AnalyzerCount = 0;
    std::memset(Devices, 0, sizeof Devices);
    const std::string wanted = CommandLine.Px32Mode ? kPx32Name : kAnalyzerName;
    // Set once two analyzers are found. The loop goes on instead of breaking, so that Devices
    // still receives the remaining records.
    bool stopped = false;
    for (uint32_t i = 0; i < uint32_t(CdromCount) && i < 32; ++i) {
        CScsiDevice* device = DeviceList->GetDevice(i);
        if (!device) break;
        Devices[i] = device;
        // The display name must match exactly, and the Px32Mode switch replaces the name looked
        // for instead of adding a second one.
        if (stopped || device->m_displayName != wanted) continue;
        // A record without a letter of the CD-ROM list has no letter index: it never counts.
        const char* letter =
            device->m_driveLetter ? std::strchr(CdromLetters, device->m_driveLetter) : nullptr;
        // strchr asked for character 0 would find the terminator, so a device without a letter is
        // screened out before the search.
        if (!letter || *letter == 0) continue;
        AnalyzerDevice[AnalyzerCount] = int(i);
        // Stores the position and not the letter: drive 'E' in "DEG" gives 1, which
        // AnalyzerDriveLetter turns back into 'E'.
        AnalyzerLetter[AnalyzerCount] = uint8_t(letter - CdromLetters);
        if (++AnalyzerCount == 2) stopped = true;
    }

    if (AnalyzerCount == 0)
        fw::AfxMessageBox(rvk::res::LoadString(rvk::res::IDS_NO_RVK_DRIVE, InstanceNumber),
                          MB_ICONSTOP);
    // The second program needs two analyzers unless the SecondDrive switch is given. With one
    // found, the count goes from 1 to 0 and the rest of start-up behaves as if there were none.
    if (InstanceNumber == 2 && !CommandLine.SecondDrive && AnalyzerCount < 2) {
        AnalyzerCount = 0;
        fw::AfxMessageBox(rvk::res::LoadString(rvk::res::IDS_NO_SECOND_DRIVE, InstanceNumber),
                          MB_ICONSTOP);
    }

    // Templates.
    m_pDocManager = std::make_unique<fw::CDocManager>();
    CreateTemplates();

    // The main frame: settings and the analyzer's port come with it.
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(rvk::res::IDR_MAINFRAME)) {
        // Cleared before the delete, or ExitInstance would try to destroy the frame again.
        m_pMainWnd = nullptr;
        delete frame;
        return false;
    }
    frame->SetRecentFileList(m_pRecentFileList.get());
    AddFileCommands(*frame);
    // Listens on the socket that m_singleInstance owns, so it must not outlive that object. It
    // starts after the templates and the frame are in place, since an incoming command may open a
    // file.
    m_shellCommands = std::make_unique<fw::ShellCommandServer>(
        m_singleInstance->ListenSocket(), [this](const std::string& c) { OnDDECommand(c); });

    // The menu.
    if (AnalyzerCount == 0) {
        frame->EnableMenuPosition(kMenuTest, false);
        frame->EnableCommand(ID_EJECT, false);
        frame->EnableCommand(ID_FILE_CREATE_IMAGE, false);
        frame->EnableCommand(ID_VIEW_DATA_DISC, false);
    }
    // Without the calibration switch the menu is removed by position, which moves each menu behind
    // it one place forward. Code that addresses menus by position has to allow for that, which is
    // why the Test menu is disabled before this.
    if (CommandLine.CalibrationDisc == 0 && frame->GetMenu()->GetMenuItemCount() > 0) {
        frame->GetMenu()->DeleteMenu(kMenuCal, fw::MF_BYPOSITION);
        frame->DrawMenuBar();
    } else {
        // The reference disc the switch chose shows as chosen.
        frame->CheckCalibrationDisc(CommandLine.CalibrationDisc);
    }

    // The main window, the autoloader and the shell's file type.
    frame->m_bQuitOnDestroy = true;
    frame->InitAutoloader();
    {
        fw::ShellFileType type;
        // The registered extension and names come from the main view's template, so the shell and
        // the program's own file dialogs cannot drift apart.
        MainViewTemplate->GetDocString(type.extension, fw::CDocTemplate::filterExt);
        MainViewTemplate->GetDocString(type.typeName, fw::CDocTemplate::regFileTypeId);
        MainViewTemplate->GetDocString(type.description, fw::CDocTemplate::regFileTypeName);
        fw::ShellRegistration(Title(), fw::ShellRegistration::CurrentProgramPath())
            .RegisterShellFileTypes(type);
    }

    // The test view's first look at the controls comes before the module is found, and finds
    // none: the operator's analog choice is kept for the module found after it.
    const int chosenTests = frame->CDTests;
    // A document only with an analyzer; opening it opens the drive and its timers.
    if (AnalyzerCount != 0) {
        // Stays true when the command line asks for neither a new document nor a file; a document
        // that was asked for and failed to open ends start-up.
        bool processed = true;
        switch (CommandLine.m_nShellCommand) {
        case fw::CCommandLineInfo::FileNew:
            processed = m_pDocManager->OnFileNew() != nullptr;
            break;
        case fw::CCommandLineInfo::FileOpen:
            processed = OpenStartupFile(CommandLine.m_strFileName);
            break;
        default:
            // Printing from the shell is not registered; nothing else opens a document.
            break;
        }
        if (!processed) return false;
    }

    // Window placement.
    const fw::ScreenSize screen = fw::GetScreenSize();
    std::vector<uint8_t> stored = CMainFrame::ReadWindowPlacement(*m_profile);
    // On a screen up to 800 wide the stored placement is ignored and the window opens maximised.
    // On a wider one the stored placement applies if it can be parsed, and m_nCmdShow otherwise.
    if (screen.width <= 800) {
        frame->ActivateFrame(fw::SW_SHOWMAXIMIZED);
    } else if (auto placement = fw::WindowPlacement::Parse(stored)) {
        fw::SetWindowPlacement(*frame, *placement);
    } else {
        frame->ActivateFrame(m_nCmdShow);
    }

    // The analyzer's serial number, for the module pairing.
    if (CurrentDocument && CurrentDocument->m_pDevice)
        CurrentDocument->m_pDevice->m_analyzerId = frame->RVKSerialNo;

    // The USB analog module.
    if (WindowsNT && AnalyzerCount > 0) {
        // Must follow the assignment of m_analyzerId above, which the pairing inside compares with
        // the module's serial number.
        if (OpenAnalogModule()) ReadModuleVersion();
        if (ModulePresent) frame->CDTests = chosenTests;
    } else {
        ModulePresent = false;
        frame->CDTests = 0;
    }

    // The ring lock exists from the program's start, before any timer could start a test.
    if (MainTestView) MainTestView->EnableControls();
    frame->update();
    return true;
}

// Goes through the connected USBXpress devices and opens the first one with the right product name
// and a serial number paired with the analyzer. On success ModuleHandle is open and ModulePresent
// is true. ModuleProduct and ModuleSerial are filled during the search, before the pairing is
// decided, so they describe an open module only when ModulePresent is set.
bool CRVKApp::OpenAnalogModule() {
    ModulePresent = false;
    ModuleHandle = 0;
    uint32_t count = 0;
    if (SI_GetNumDevices(&count) != SI_SUCCESS) return false;
    // Empty without a current document or device; then no module with a serial number of its own
    // matches.
    const std::string analyzerId = CurrentDocument && CurrentDocument->m_pDevice
                                       ? CurrentDocument->m_pDevice->m_analyzerId
                                       : std::string();
    for (uint32_t index = 0; index < count; ++index) {
        char text[SI_MAX_DEVICE_STRLEN] = {};
        if (SI_GetProductString(index, text, SI_RETURN_DESCRIPTION) != SI_SUCCESS) continue;
        // A string that fills the whole buffer would have no terminator, which strcmp below relies
        // on.
        text[sizeof text - 1] = 0;
        if (std::strcmp(text, kModuleProduct) != 0) continue;
        ModuleProduct = text;
        // The buffer is reused, so the product name is erased first and cannot trail behind a
        // shorter serial number.
        std::memset(text, 0, sizeof text);
        if (SI_GetProductString(index, text, SI_RETURN_SERIAL_NUMBER) != SI_SUCCESS) continue;
        text[sizeof text - 1] = 0;
        // With AcceptAnyModule the analyzer's own id stands in for the serial number, so the
        // comparison below holds for whichever module is found.
        ModuleSerial = CommandLine.AcceptAnyModule ? analyzerId : std::string(text);
        // Only the first six characters have to agree: "123456A" pairs with "123456B", while
        // "1234" does not pair with "123456".
        if (ModuleSerial.compare(0, kModulePrefix, analyzerId, 0, kModulePrefix) != 0) continue;
        // In milliseconds, reading first and then writing: 30 seconds and 10 seconds.
        SI_SetTimeouts(30000, 10000);
        SI_HANDLE handle = nullptr;
        if (SI_Open(index, &handle) == SI_SUCCESS && handle) {
            ModuleHandle = reinterpret_cast<intptr_t>(handle);
            ModulePresent = true;
            return true;
        }
        // Reached when a paired module cannot be opened. The operator is told, and the search goes
        // on with the next device.
        char message[512];
        std::snprintf(message, sizeof message,
                      "Error opening ZTA-1 device: %s\n\nAnalog measurement will not be available.",
                      ModuleProduct.c_str());
        fw::AfxMessageBox(message);
    }
    return false;
}

// Asks the open module for its version with a single 'V' and expects five characters back. If the
// reply is late or short it returns early and leaves the version members as they were. A reply of
// " 1.25" gives ModuleVersion 1.25 and the text "ZTA v1.25".
void CRVKApp::ReadModuleVersion() {
    SI_HANDLE handle = reinterpret_cast<SI_HANDLE>(ModuleHandle);
    // Drops bytes left in either direction, so that old input is not taken for the answer.
    SI_FlushBuffers(handle, 1, 1);
    const char request = 'V';
    uint32_t written = 0;
    SI_Write(handle, &request, 1, &written);
    // Gives the module 100 ms to answer while messages are still handled, so other handlers of the
    // program can run during this wait.
    WaitAndPumpMessages(100);
    uint32_t waiting = 0, status = 0;
    if (SI_CheckRXQueue(handle, &waiting, &status) != SI_SUCCESS || waiting < 5) return;
    // One byte more than is read, so the text stays terminated.
    char reply[6] = {};
    uint32_t got = 0;
    if (SI_Read(handle, reply, 5, &got) != SI_SUCCESS || got != 5) return;
    const char* first = reply;
    // std::from_chars does not skip leading blanks itself. The loop stops at the terminator at the
    // latest.
    while (*first == ' ')
        ++first;
    // Read as a decimal number; a reply that is none reads as 0, as the C conversion would.
    float version = 0;
    if (std::from_chars(first, reply + std::strlen(reply), version).ec != std::errc()) version = 0;
    ModuleVersion = version;
    char text[32];
    std::snprintf(text, sizeof text, "ZTA v%.2f", double(ModuleVersion));
    ModuleVersionText = text;
}

// Releases things in dependency order and skips those that start-up never created, so it also
// suits a start-up that ended early.
int CRVKApp::ExitInstance() {
    // Documents close while the frame they report to is whole.
    if (m_pDocManager) m_pDocManager->CloseAllDocuments();
    if (m_pMainWnd) {
        m_pMainWnd->m_bQuitOnDestroy = false;
        m_pMainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
    }
    // Frees the main view's template; the borrowed pointers are cleared right after, so none is
    // left pointing to it.
    m_pDocManager.reset();
    AnalogViewTemplate = DvdAnalogViewTemplate = MainViewTemplate = TocTemplate = nullptr;
    CdTextTemplate = VolDescTemplate = DiscDataTemplate = FileDataTemplate = nullptr;
    SingleChartTemplate = ErrorChartsTemplate = AnalogChartsTemplate = nullptr;
    SummaryTemplate = VerifyTemplate = YrnMainViewTemplate = nullptr;
    // These entries point to records of the device list, which is released next.
    std::memset(Devices, 0, sizeof Devices);
    DeviceList.reset();
    // The module stays open for the whole run of the program; this is where its handle is closed.
    if (ModuleHandle) {
        SI_Close(reinterpret_cast<SI_HANDLE>(ModuleHandle));
        ModuleHandle = 0;
    }
    ModulePresent = false;
    // What start-up found goes with it: a later start-up in this process finds anew.
    AnalyzerCount = 0;
    ModuleVersion = 0;
    ModuleVersionText.clear();
    ModuleProduct.clear();
    ModuleSerial.clear();
    LogoBitmap.reset();
    if (m_pRecentFileList) {
        // The list is written while the profile still exists, and Flush below comes after it so
        // that these entries are included.
        if (m_profile) m_pRecentFileList->WriteList(*m_profile);
        fw::CRecentFileList::SetForApplication(nullptr);
        m_pRecentFileList.reset();
    }
    if (m_profile) m_profile->Flush();
    m_profile.reset();
    // The command server uses the single-instance object's socket and therefore goes first. The
    // instance object goes last, after the profile has been flushed.
    m_shellCommands.reset();
    m_singleInstance.reset();
    return 0;
}
