// Start-up against the emulator: the boxes and their order, the analyzer search, the menu,
// the serial port, the document, and the pairing of the USB analog module.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "CLoader.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CRVKStatusBar.h"
#include "CScsiDevice.h"
#include "CommandIds.h"
#include "StartupFixture.h"
#include "TestEndReceiver.h"
#include "framework/CMDIChildWnd.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Profile.h"
#include "framework/WindowPlacement.h"
#include "serial/Serial.h"
#include "sync/NamedMutex.h"
#include <QCheckBox>

using rvk::framework::MB_ICONMASK;
using rvk::framework::MB_ICONSTOP;
namespace benches = rvk::test::benches;

namespace {

using StartupTest = StartupFixture;

struct BoxCase {
    const char* name;
    std::string bench;
    int instance;
    std::vector<std::string> args;
    std::vector<std::string> texts;
    int analyzers;
};

TEST_F(StartupTest, BoxesInOrderAndWhatFollows) {
    const std::string empty = benches::kAdapter;
    const std::vector<BoxCase> cases = {
        {"analyzer", kOneAnalyzer, 1, {}, {}, 1},
        {"no analyzer", kNoAnalyzer, 1, {}, {"No RVK Drive Found"}, 0},
        {"RVK2 with one", kOneAnalyzer, 2, {}, {"Second RVK Drive Not Found"}, 0},
        {"RVK2 with one and /2", kOneAnalyzer, 2, {"/2"}, {}, 1},
        {"RVK2 with none",
         kNoAnalyzer,
         2,
         {},
         {"No RVK Drive Found", "Second RVK Drive Not Found"},
         0},
        {"no drives", empty, 1, {}, {"No RVK Drive Found"}, 0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            rvk::framework::MessageBoxScript script;
            ASSERT_TRUE(Start(c.bench, c.args, c.instance));
            EXPECT_EQ(script.Texts(), c.texts);
            for (const auto& box : script.Boxes())
                EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONSTOP) << box.text;
            EXPECT_EQ(theApp.AnalyzerCount, c.analyzers);
            // No analyzer: no document, the Test menu and the drive commands greyed.
            EXPECT_EQ(theApp.CurrentDocument != nullptr, c.analyzers > 0);
            EXPECT_EQ(Frame()->IsMenuPositionEnabled(kMenuTest), c.analyzers > 0);
            for (unsigned id : {ID_EJECT, ID_FILE_CREATE_IMAGE, ID_VIEW_DATA_DISC})
                EXPECT_EQ(Frame()->GetMenu()->FindCommand(id)->grayed, c.analyzers == 0) << id;
            // The frame's own title; a maximised child adds " - [its title]" while it is so.
            const std::string title =
                c.instance == 2 ? "Varnet Systems RVK2" : "Varnet Systems RVK";
            EXPECT_EQ(Frame()->GetWindowText().substr(0, title.size() + 1),
                      c.analyzers ? title + " " : title);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, NoAdaptersIsReportedAndStartUpGoesOn) {
    // A bench without a single adapter: the manager has nothing to offer.
    ASSERT_TRUE(Start("# nothing on the bus\n"));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No SCSI adapters found.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ASPI Error");
    EXPECT_EQ(boxes.Boxes()[1].text, "No RVK Drive Found");
    EXPECT_NE(Frame(), nullptr);
}

TEST_F(StartupTest, OldChartingKitEndsStartUp) {
    theApp.ChartKitVersion = [] { return 2; };
    EXPECT_FALSE(Start(kOneAnalyzer));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "Old Version of the Charting Tools!\nYour program will abort!"});
    EXPECT_TRUE(rvk::chartkit::QCTerminated());
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(StartupTest, SearchStopsAtTwoAnalyzersAndKeepsEveryRecord) {
    std::string bench = benches::kAdapter;
    for (int i = 0; i < 3; ++i)
        bench += benches::Analyzer("0:" + std::to_string(i),
                                   std::string("letter=") + char('D' + i) + " disc=demo");
    ASSERT_TRUE(Start(bench));
    EXPECT_EQ(theApp.AnalyzerCount, 2);
    EXPECT_EQ(theApp.AnalyzerDevice[0], 0);
    EXPECT_EQ(theApp.AnalyzerDevice[1], 1);
    EXPECT_EQ(theApp.AnalyzerDriveLetter(0), 'D');
    EXPECT_EQ(theApp.AnalyzerDriveLetter(1), 'E');
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(theApp.Devices[i], nullptr) << i;
    EXPECT_EQ(theApp.Devices[3], nullptr);
}

TEST_F(StartupTest, AnalyzerWithoutADriveLetterNeverCounts) {
    // The first record has no letter; the second is beyond the one CD-ROM letter there is.
    const std::string bench = benches::kAdapter +
                              benches::Analyzer("0:0", "letter=none disc=demo") +
                              benches::Analyzer("0:1", "letter=D disc=demo");
    ASSERT_TRUE(Start(bench));
    EXPECT_EQ(theApp.CdromCount, 1);
    EXPECT_EQ(theApp.AnalyzerCount, 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No RVK Drive Found"});
    EXPECT_NE(theApp.Devices[0], nullptr);
    EXPECT_EQ(theApp.Devices[1], nullptr);
}

TEST_F(StartupTest, CalMenuOnlyWithTheSwitch) {
    ASSERT_TRUE(Start(kOneAnalyzer));
    EXPECT_EQ(Frame()->GetMenu()->GetMenuItemCount(), 9);
    EXPECT_EQ(Frame()->GetMenu()->GetMenuString(7), "&Window");
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 0);
    TearDown();
    SetUp();

    ASSERT_TRUE(Start(kOneAnalyzer, {"-c"}));
    ASSERT_EQ(Frame()->GetMenu()->GetMenuItemCount(), 10);
    EXPECT_EQ(Frame()->GetMenu()->GetMenuString(7), "CAL");
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 1);
    // Z6, the switch's disc, is the one checked, also in the popup the operator opens.
    EXPECT_TRUE(Frame()->IsCommandChecked(ID_CAL_CD_Z6));
    for (unsigned id :
         {ID_CAL_CD_RM3_BETA, ID_CAL_CD_RM3_I11, ID_CAL_CD_WX2, ID_CAL_DVD_SL, ID_CAL_DVD_PLUSR})
        EXPECT_FALSE(Frame()->IsCommandChecked(id)) << id;
    QMenu* cd = nullptr;
    for (QAction* top : Frame()->menuBar()->actions())
        if (top->menu() && top->text() == "CAL")
            for (QAction* sub : top->menu()->actions())
                if (sub->menu() && sub->text() == "CD") cd = sub->menu();
    ASSERT_NE(cd, nullptr);
    emit cd->aboutToShow();
    ASSERT_FALSE(cd->actions().isEmpty());
    EXPECT_EQ(cd->actions()[0]->text(), "Z6");
    EXPECT_TRUE(cd->actions()[0]->isChecked());
    EXPECT_FALSE(cd->actions()[1]->isChecked());
    // Each reference disc checks itself and unchecks the others; none sets it back to 0.
    ASSERT_TRUE(Frame()->OnCmdMsg(ID_CAL_DVD_SL));
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 5);
    EXPECT_TRUE(Frame()->IsCommandChecked(ID_CAL_DVD_SL));
    ASSERT_TRUE(Frame()->OnCmdMsg(ID_CAL_CD_RM3_BETA));
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 2);
    EXPECT_TRUE(Frame()->IsCommandChecked(ID_CAL_CD_RM3_BETA));
    EXPECT_FALSE(Frame()->IsCommandChecked(ID_CAL_DVD_SL));
}

TEST_F(StartupTest, ThirtyTwoSwitchTakesItsDriveAndTheOlderTocForm) {
    const std::string px32 =
        benches::kAdapter +
        "drive 0:0 type=5 removable=yes vendor=PLEXTOR product=\"CD-ROM PX-32TS\" "
        "model=analyzer letter=D disc=demo\n";
    struct Case {
        const char* name;
        std::string bench;
        std::vector<std::string> args;
        const char* tocCdb; // the first table-of-contents request read from the drive
    };
    const Case cases[] = {
        {"standard", kOneAnalyzer, {}, "cdb=4300020000000104b300 "},
        {"32", px32, {"/32"}, "cdb=4300000000000104b380 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            rvk::framework::MessageBoxScript script;
            ASSERT_TRUE(Start(c.bench, c.args));
            ASSERT_EQ(theApp.AnalyzerCount, 1);
            ASSERT_NE(theApp.CurrentDocument, nullptr);
            ASSERT_EQ(emulator->Ctl({"clear-log", "D"}), "ok");
            theApp.CurrentDocument->ReadDiscInfo();
            const std::string log = emulator->Ctl({"log", "D"});
            const auto at = log.find("cdb=43");
            ASSERT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.substr(at, std::strlen(c.tocCdb)), c.tocCdb) << log;
        }
        TearDown();
        SetUp();
    }
}

// The main test view the start opens is the document's: the disc poll's report of the disc in
// the drive reaches it, and the document reads the disc by itself.
TEST_F(StartupTest, TheDiscInTheDriveIsReadByItself) {
    ASSERT_TRUE(Start(kOneAnalyzer));
    CRVKDoc* doc = theApp.CurrentDocument;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(theApp.MainTestView, nullptr);
    // The workers' end reaches the view through the document's receiver.
    EXPECT_EQ(doc->m_pDevice->m_hMainViewWnd, doc->EndReceiver->GetSafeHwnd());
    for (int i = 0; i < 300 && !(doc->TestState == 1 && doc->DiscInfo.TrackCount > 0); ++i)
        rvk::framework::WaitAndPumpMessages(50);
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_GT(doc->DiscInfo.TrackCount, 0u);
}

TEST_F(StartupTest, ANewDiscForgetsTheFileTheDocumentHeld) {
    ASSERT_TRUE(Start(kOneAnalyzer));
    CRVKDoc* doc = theApp.CurrentDocument;
    ASSERT_NE(doc, nullptr);
    doc->SetPathName(Dir() + "/data/t1.rvk");
    doc->ReadDiscInfo();
    EXPECT_EQ(doc->GetPathName(), "");
    EXPECT_EQ(doc->GetTitle(), "Drive D:");
}

struct PlacementCase {
    const char* name;
    int screenWidth; // the screen is 768 high
    bool stored;
    uint32_t showCmd;
    int32_t left, top, right, bottom;
    bool maximised;
    QRect normal; // where the window shows when not maximised
};

TEST_F(StartupTest, WindowPlacement) {
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const QRect centred(105, 91, 813, 586); // the default geometry on a 1024 × 768 screen
    const PlacementCase cases[] = {
        {"800 wide: maximised, the record ignored", 800, true, 1, 20, 30, 620, 430, true, {}},
        {"800 wide, nothing stored", 800, false, 0, 0, 0, 0, 0, true, {}},
        {"801 wide: the record applied", 801, true, 1, 20, 30, 620, 430, false, {20, 30, 600, 400}},
        {"stored normal", 1024, true, 1, 40, 50, 840, 650, false, {40, 50, 800, 600}},
        {"stored maximised", 1024, true, 3, 40, 50, 840, 650, true, {}},
        {"nothing stored", 1024, false, 0, 0, 0, 0, 0, false, centred},
        // Damaged records: the window always shows, on the screen.
        {"hidden", 1024, true, 0, 40, 50, 840, 650, false, {40, 50, 800, 600}},
        {"minimised", 1024, true, 2, 40, 50, 840, 650, false, {40, 50, 800, 600}},
        {"unknown command", 1024, true, 0xFFFF, 40, 50, 840, 650, false, {40, 50, 800, 600}},
        {"off every screen", 1024, true, 1, 5000, 5000, 5600, 5400, false, centred},
        {"off every screen, hidden", 1024, true, 0, -3000, 40, -2000, 500, false, centred},
        {"empty rectangle", 1024, true, 1, 600, 500, 100, 100, false, centred},
        {"partly off: moved on", 1024, true, 1, 900, 700, 1500, 1100, false, {424, 368, 600, 400}},
        {"extreme coordinates", 1024, true, 1, lo, lo, hi, hi, false, {0, 0, 1024, 768}},
        {"extreme, reversed", 1024, true, 1, hi, hi, lo, lo, false, centred},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        rvk::framework::OverrideScreenSize({c.screenWidth, 768});
        if (c.stored) {
            rvk::framework::WindowPlacement p;
            p.showCmd = c.showCmd;
            p.left = c.left, p.top = c.top, p.right = c.right, p.bottom = c.bottom;
            rvk::framework::Profile profile("RVK", Dir() + "/profile");
            profile.WriteProfileBinary("SETTINGS", "Window Placement", p.Serialize());
            ASSERT_TRUE(profile.Flush());
        }
        ASSERT_TRUE(Start(kOneAnalyzer));
        EXPECT_TRUE(Frame()->isVisible());
        EXPECT_FALSE(Frame()->isMinimized());
        EXPECT_EQ(Frame()->isMaximized(), c.maximised);
        if (!c.maximised) {
            // The platform keeps the frame's corner on the screen, its border beyond the edge.
            const QPoint border =
                Frame()->geometry().topLeft() - Frame()->frameGeometry().topLeft();
            QRect normal = c.normal;
            normal.moveTo(std::max(normal.x(), border.x()), std::max(normal.y(), border.y()));
            EXPECT_EQ(Frame()->geometry(), normal);
            // What closing saves is where the window is: the next start finds it there.
            Frame()->m_bQuitOnDestroy = false;
            Frame()->OnClose();
            std::vector<uint8_t> saved;
            ASSERT_TRUE(rvk::framework::Profile("RVK", Dir() + "/profile")
                            .GetProfileBinary("SETTINGS", "Window Placement", saved));
            const auto back = rvk::framework::WindowPlacement::Parse(saved);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->showCmd, uint32_t(rvk::framework::SW_SHOWNORMAL));
            EXPECT_EQ(
                QRect(back->left, back->top, back->right - back->left, back->bottom - back->top),
                normal);
        }
        rvk::framework::OverrideScreenSize({});
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, RecentFilesFromTheProfileOnTheFileMenuAndBack) {
    WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\n[DRIVE]\nRVKSerialNo=") +
                            kAnalyzerSerial +
                            "\n[Recent File List]\nFile1=/data/b.rvk\nFile2=/data/a.rvk\n");
    ASSERT_TRUE(Start(kOneAnalyzer));
    auto fileMenu = [this] {
        std::vector<std::string> texts;
        for (QAction* top : Frame()->menuBar()->actions())
            if (top->menu() && top->text() == "&File") {
                emit top->menu()->aboutToShow();
                for (QAction* action : top->menu()->actions())
                    texts.push_back(action->isSeparator()
                                        ? "-"
                                        : action->text().toStdString() +
                                              (action->isEnabled() ? "" : " (grey)"));
            }
        return texts;
    };
    // Between the last separator pair, before Exit, each opening its file.
    std::vector<std::string> menu = fileMenu();
    ASSERT_GE(menu.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(menu.end() - 5, menu.end()),
              (std::vector<std::string>{"-", "&1 /data/b.rvk", "&2 /data/a.rvk", "-", "E&xit"}));
    // A file the document takes goes first, and the list is saved at exit.
    theApp.CurrentDocument->SetPathName("/data/c.rvk");
    menu = fileMenu();
    EXPECT_EQ(menu[menu.size() - 5], "&1 /data/c.rvk");
    EXPECT_EQ(menu[menu.size() - 4], "&2 /data/b.rvk");
    theApp.ExitInstance();
    rvk::framework::Profile profile("RVK", Dir() + "/profile");
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), "/data/c.rvk");
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File2"), "/data/b.rvk");
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File3"), "/data/a.rvk");
}

TEST_F(StartupTest, DocumentOpensTheAnalyzerOnItsPort) {
    ASSERT_TRUE(Start(kOneAnalyzer));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    ASSERT_NE(theApp.CurrentDocument, nullptr);
    ASSERT_NE(theApp.CurrentDocument->m_pDevice, nullptr);
    EXPECT_STREQ(theApp.DriveTitle, "Drive D:");
    EXPECT_EQ(theApp.CurrentDocument->m_pDevice->m_analyzerId, kAnalyzerSerial);
    EXPECT_NE(Frame()->ComPort, rvk::serial::kInvalidPort);
    EXPECT_EQ(Frame()->ActiveDocument, theApp.CurrentDocument);
    // The error view's frame takes the whole area, also when it was made before the window
    // was shown.
    ASSERT_EQ(Frame()->GetChildFrames().size(), 1u);
    EXPECT_TRUE(Frame()->GetChildFrames()[0]->isMaximized());
    EXPECT_EQ(Frame()->GetChildFrames()[0]->GetWindowText(), "Drive D: Error View");
}

TEST_F(StartupTest, PortThatCannotOpenIsReportedTwice) {
    WriteProfile("RVK", "[OPTIONS]\nRVKPort=3\n");
    ASSERT_TRUE(Start(kOneAnalyzer));
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Cannot Open COM Port", "Port Open Failed!"}));
    EXPECT_EQ(Frame()->ComPort, rvk::serial::kInvalidPort);
}

struct ModuleCase {
    const char* name;
    std::string modules; // bench lines
    std::vector<std::string> args;
    bool present;
    float version;
    std::string paneText;
    std::vector<std::string> texts;
};

TEST_F(StartupTest, ModulePairing) {
    const std::string fail =
        "Error opening ZTA-1 device: Varnet ZTA-1\n\nAnalog measurement will not be available.";
    const std::vector<ModuleCase> cases = {
        {"paired",
         "module analyzer=D serial=A12345-9999 version=1.10\n",
         {},
         true,
         1.1f,
         "ZTA v1.10",
         {}},
        {"other analyzer's module",
         "module analyzer=D serial=B54321-0001 version=1.10\n",
         {},
         false,
         0,
         "",
         {}},
        // The first six characters decide, and only they.
        {"five of six match",
         "module analyzer=D serial=A1234X-0001 version=1.10\n",
         {},
         false,
         0,
         "",
         {}},
        {"six match, the seventh differs",
         "module analyzer=D serial=A12345X0001 version=1.20\n",
         {},
         true,
         1.2f,
         "ZTA v1.20",
         {}},
        {"just the six",
         "module analyzer=D serial=A12345 version=1.30\n",
         {},
         true,
         1.3f,
         "ZTA v1.30",
         {}},
        {"any module with /A",
         "module analyzer=D serial=B54321-0001 version=2.05\n",
         {"/A"},
         true,
         2.05f,
         "ZTA v2.05",
         {}},
        {"late version reply",
         "module analyzer=D serial=A12345-0001 late-ms=400\n",
         {},
         true,
         0,
         "",
         {}},
        {"first fails to open",
         benches::Analyzer("0:2", "letter=F disc=demo") +
             "module analyzer=D serial=A12345-0001 fail-open=yes\n"
             "module analyzer=F serial=A12345-0002 version=3.00\n",
         {},
         true,
         3.0f,
         "ZTA v3.00",
         {fail}},
        {"wrong product",
         "module analyzer=D serial=A12345-0001 product=\"Other Module\"\n",
         {},
         false,
         0,
         "",
         {}},
    };
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            rvk::framework::MessageBoxScript script;
            ASSERT_TRUE(Start(kOneAnalyzer + c.modules, c.args));
            EXPECT_EQ(script.Texts(), c.texts);
            EXPECT_EQ(theApp.ModulePresent, c.present);
            EXPECT_EQ(theApp.ModuleHandle != 0, c.present);
            EXPECT_FLOAT_EQ(theApp.ModuleVersion, c.version);
            EXPECT_EQ(theApp.ModuleVersionText, c.paneText);
            Frame()->OnIdleUpdateCmdUI();
            CRVKStatusBar* bar = Frame()->GetRVKStatusBar();
            EXPECT_EQ(bar->GetPaneText(bar->CommandToIndex(ID_INDICATOR_MODULE)), c.paneText);
        }
        TearDown();
        SetUp();
    }
}

// The analog tests chosen in the profile survive start-up when the module is found: the test
// view, built before the module is looked for, must not clear them.
TEST_F(StartupTest, TheAnalogChoiceSurvivesStartUpWithTheModule) {
    for (const auto& [module, chosen] :
         {std::pair{std::string("module analyzer=D serial=A12345-0001\n"), 1},
          std::pair{std::string(), 0}}) {
        SCOPED_TRACE(chosen);
        WriteProfile("RVK", "[OPTIONS]\nRVKPort=1\nCDTests=1\nAnalogTests=1\n[DRIVE]\n"
                            "RVKSerialNo=A12345-0001\n");
        ASSERT_TRUE(Start(kOneAnalyzer + module));
        EXPECT_EQ(Frame()->CDTests, chosen);
        auto* analog =
            theApp.MainTestView->findChild<QCheckBox*>(QString::number(CRVKMainView::IDC_ANALOG));
        ASSERT_NE(analog, nullptr);
        EXPECT_EQ(analog->isChecked(), chosen == 1);
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, WithoutAnalyzerNoModuleAndErrorRatesOnly) {
    WriteProfile("RVK", "[OPTIONS]\nCDTests=3\n");
    ASSERT_TRUE(Start(kNoAnalyzer + "module analyzer=E serial=A12345-0001\n"));
    EXPECT_FALSE(theApp.ModulePresent);
    EXPECT_EQ(Frame()->CDTests, 0);
}

TEST_F(StartupTest, AutoloaderWithAutomationUnlessSwitchedOff) {
    const std::string profile = std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                            "[DRIVE]\nRVKSerialNo=") +
                                kAnalyzerSerial + "\n";
    const std::string withLoader = benches::kOneAnalyzerWithLoader;

    WriteProfile("RVK", profile);
    ASSERT_TRUE(Start(withLoader));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    ASSERT_NE(Frame()->Loader, nullptr);
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_LOADER_COMMAND));
    TearDown();
    SetUp();

    // "F": never looked for.
    WriteProfile("RVK", profile);
    ASSERT_TRUE(Start(withLoader, {"/f"}));
    EXPECT_EQ(Frame()->Loader, nullptr);
    EXPECT_EQ(Frame()->Automation, 1);
    TearDown();
    SetUp();

    // No loader answers on its port: disabled, and the object is gone at once.
    WriteProfile("RVK", profile);
    ASSERT_TRUE(Start(kOneAnalyzer + benches::Loader("model=1 port=4")));
    EXPECT_EQ(Frame()->Loader, nullptr);
    EXPECT_FALSE(boxes.Texts().empty());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_LOADER_COMMAND));
}

// Each link carries the time-outs its protocol is timed by: the analyzer's writes give up
// after 10 ms a byte and 100 ms while its reads wait for the records; the loader's reads give
// up after 1 ms a byte and 10 s, its writes as the analyzer's.
TEST_F(StartupTest, EachPortCarriesItsTimeouts) {
    WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                    "[DRIVE]\nRVKSerialNo=") +
                            kAnalyzerSerial + "\n");
    ASSERT_TRUE(Start(benches::kOneAnalyzerWithLoader));
    ASSERT_NE(Frame()->Loader, nullptr);
    const struct {
        const char* name;
        rvk::serial::PortHandle port;
        rvk::serial::Timeouts expected;
    } ports[] = {
        {"analyzer", Frame()->ComPort, {0, 0, 0, 10, 100}},
        {"loader", Frame()->Loader->m_hPort, {0, 1, 10000, 10, 100}},
    };
    for (const auto& p : ports) {
        SCOPED_TRACE(p.name);
        rvk::serial::Timeouts held;
        ASSERT_TRUE(rvk::serial::GetTimeouts(p.port, &held));
        EXPECT_EQ(held, p.expected);
    }
}

// A thread that stands in for the other program in an endless cycle: it holds "LoaderMutex"
// until it is dropped.
class OtherProgramHoldingTheLoader {
public:
    OtherProgramHoldingTheLoader() {
        m_thread = std::thread([this] {
            rvk::sync::NamedMutex mutex;
            const bool locked =
                mutex.Create("LoaderMutex") && mutex.Lock(0) == rvk::sync::LockResult::Acquired;
            m_held = true;
            if (!locked) return;
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            mutex.Unlock();
        });
        while (!m_held)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherProgramHoldingTheLoader() {
        m_release = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_held{false}, m_release{false};
    std::thread m_thread;
};

class LoaderWaitTest : public StartupTest {
protected:
    void StartWithALoader() {
        WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                        "[DRIVE]\nRVKSerialNo=") +
                                kAnalyzerSerial + "\n");
        ASSERT_TRUE(Start(benches::kOneAnalyzerWithLoader));
        ASSERT_NE(Frame()->Loader, nullptr);
    }
};

// The manual reset while the other program holds the loader and never lets go: after a
// bounded wait the loader is disabled and dropped, as at start-up.
TEST_F(LoaderWaitTest, ManualResetAgainstAHolderThatNeverLetsGoDropsTheLoader) {
    StartWithALoader();
    {
        OtherProgramHoldingTheLoader other;
        rvk::sync::Clock::Instance().SetScale(1000);
        Frame()->OnCmdMsg(ID_LOADER_COMMAND);
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    EXPECT_EQ(Frame()->Loader, nullptr);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_LOADER_COMMAND));
}

// The close box during that wait: the loader and the frame outlast the wait, and the window
// closes when it has ended.
TEST_F(LoaderWaitTest, ClosingWhileTheLoaderWaitsClosesAfterTheWait) {
    StartWithALoader();
    Frame()->m_bQuitOnDestroy = false;
    {
        OtherProgramHoldingTheLoader other;
        rvk::sync::Clock::Instance().SetScale(1000);
        QTimer closeBox; // on the stack: nothing of it outlives the test
        closeBox.setSingleShot(true);
        QObject::connect(&closeBox, &QTimer::timeout, [] {
            if (theApp.m_pMainWnd) theApp.m_pMainWnd->close();
        });
        closeBox.start(20);
        Frame()->OnCmdMsg(ID_LOADER_COMMAND);
    }
    ASSERT_NE(theApp.m_pMainWnd, nullptr); // the close waited
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    for (int i = 0; i < 100 && theApp.m_pMainWnd; ++i)
        rvk::framework::WaitAndPumpMessages(10);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    rvk::framework::WaitAndPumpMessages(50); // what the close left to delete later
}

TEST_F(StartupTest, ExitInstanceLeavesNothingBehind) {
    ASSERT_TRUE(Start(kOneAnalyzer + "module analyzer=D serial=A12345-0001\n"));
    ASSERT_TRUE(theApp.ModulePresent);
    theApp.ExitInstance();
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
    EXPECT_EQ(theApp.DeviceList, nullptr);
    EXPECT_EQ(theApp.ModuleHandle, 0);
    EXPECT_EQ(theApp.MainViewTemplate, nullptr);
    // The instance claim went with it: the program can start again.
    EXPECT_TRUE(theApp.InitInstance());
}

TEST_F(StartupTest, AProfileThatCannotBeReadIsToldOnceAndLeftAsItIs) {
    // A link to a pipe: opening it must not wait for a writer.
    const std::string path = Dir() + "/profile/RVK.ini";
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo((Dir() + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(Dir() + "/pipe", path);
    ASSERT_TRUE(Start(kOneAnalyzer));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "The settings file " + path +
                                 " cannot be read: it is not a regular file.\nRVK runs on the "
                                 "default settings and does not save them."});
    Frame()->OnClose();
    theApp.ExitInstance();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(std::filesystem::read_symlink(path), Dir() + "/pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(Dir() + "/pipe"));
}

TEST_F(StartupTest, ASaveThatFailsIsToldOnceInABox) {
    // A folder that cannot be made, even by root: the save at close, the one at exit and the
    // profile's last one all fail.
    setenv("RVK_PROFILE_DIR", "/proc/rvk-no-such-folder", 1);
    ASSERT_TRUE(Start(kOneAnalyzer));
    EXPECT_EQ(boxes.Count(), 0u);
    Frame()->OnClose();
    theApp.ExitInstance();
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Cannot save the settings to /proc/rvk-no-such-folder/RVK.ini: "
                                  "cannot create the folder",
                                  0),
              0u)
        << shown[0].text;
    EXPECT_EQ(shown[0].caption, "RVK");
}

} // namespace
