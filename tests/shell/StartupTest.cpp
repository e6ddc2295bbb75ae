// Start-up against the emulator: the boxes and their order, the analyzer search, the menu,
// the serial port, the document, and the pairing of the USB analog module.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKStatusBar.h"
#include "CScsiDevice.h"
#include "CommandIds.h"
#include "StartupFixture.h"
#include "framework/CMDIChildWnd.h"
#include "framework/MessageBox.h"

using rvk::framework::MB_ICONMASK;
using rvk::framework::MB_ICONSTOP;

namespace {

using StartupTest = StartupFixture;

struct BoxCase {
    const char* name;
    const char* bench;
    int instance;
    std::vector<std::string> args;
    std::vector<std::string> texts;
    int analyzers;
};

TEST_F(StartupTest, BoxesInOrderAndWhatFollows) {
    const std::string empty = "adapter 0 id=7 max-targets=8\n";
    const std::vector<BoxCase> cases = {
        {"analyzer", kOneAnalyzer, 1, {}, {}, 1},
        {"no analyzer", kNoAnalyzer, 1, {}, {"No RVK Drive Found"}, 0},
        {"RVK2 with one", kOneAnalyzer, 2, {}, {"Second RVK Drive Not Found"}, 0},
        {"RVK2 with one and /2", kOneAnalyzer, 2, {"/2"}, {}, 1},
        {"RVK2 with none", kNoAnalyzer, 2, {}, {"No RVK Drive Found", "Second RVK Drive Not Found"}, 0},
        {"no drives", empty.c_str(), 1, {}, {"No RVK Drive Found"}, 0},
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
            const std::string title = c.instance == 2 ? "Varnet Systems RVK2" : "Varnet Systems RVK";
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
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Old Version of the Charting Tools!\nYour program will abort!"});
    EXPECT_TRUE(rvk::chartkit::QCTerminated());
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(StartupTest, SearchStopsAtTwoAnalyzersAndKeepsEveryRecord) {
    std::string bench = "adapter 0 id=7 max-targets=8\n";
    for (int i = 0; i < 3; ++i)
        bench += "drive 0:" + std::to_string(i) +
                 " type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=" +
                 char('D' + i) + " disc=demo\n";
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
    const std::string bench =
        "adapter 0 id=7 max-targets=8\n"
        "drive 0:0 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" "
        "letter=none disc=demo\n"
        "drive 0:1 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" "
        "letter=D disc=demo\n";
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
    // Each reference disc checks itself and unchecks the others; none sets it back to 0.
    ASSERT_TRUE(Frame()->OnCmdMsg(ID_CAL_DVD_SL));
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 5);
    EXPECT_TRUE(Frame()->IsCommandChecked(ID_CAL_DVD_SL));
    ASSERT_TRUE(Frame()->OnCmdMsg(ID_CAL_CD_RM3_BETA));
    EXPECT_EQ(theApp.CommandLine.CalibrationDisc, 2);
    EXPECT_TRUE(Frame()->IsCommandChecked(ID_CAL_CD_RM3_BETA));
    EXPECT_FALSE(Frame()->IsCommandChecked(ID_CAL_DVD_SL));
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
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot Open COM Port", "Port Open Failed!"}));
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
        {"paired", "module analyzer=D serial=A12345-9999 version=1.10\n", {}, true, 1.1f, "ZTA v1.10", {}},
        {"other analyzer's module", "module analyzer=D serial=B54321-0001 version=1.10\n", {}, false, 0, "", {}},
        {"any module with /A", "module analyzer=D serial=B54321-0001 version=2.05\n", {"/A"}, true, 2.05f, "ZTA v2.05", {}},
        {"late version reply", "module analyzer=D serial=A12345-0001 late-ms=400\n", {}, true, 0, "", {}},
        {"first fails to open",
         "drive 0:2 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=F "
         "disc=demo\n"
         "module analyzer=D serial=A12345-0001 fail-open=yes\n"
         "module analyzer=F serial=A12345-0002 version=3.00\n",
         {}, true, 3.0f, "ZTA v3.00", {fail}},
        {"wrong product", "module analyzer=D serial=A12345-0001 product=\"Other Module\"\n", {}, false, 0, "", {}},
    };
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            rvk::framework::MessageBoxScript script;
            ASSERT_TRUE(Start(std::string(kOneAnalyzer) + c.modules, c.args));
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

TEST_F(StartupTest, WithoutAnalyzerNoModuleAndErrorRatesOnly) {
    WriteProfile("RVK", "[OPTIONS]\nCDTests=3\n");
    ASSERT_TRUE(Start(std::string(kNoAnalyzer) + "module analyzer=E serial=A12345-0001\n"));
    EXPECT_FALSE(theApp.ModulePresent);
    EXPECT_EQ(Frame()->CDTests, 0);
}

TEST_F(StartupTest, AutoloaderWithAutomationUnlessSwitchedOff) {
    const std::string profile = std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                            "[DRIVE]\nRVKSerialNo=") + kAnalyzerSerial + "\n";
    const std::string withLoader = std::string(kOneAnalyzer) + "loader model=1 port=3 input=demo\n";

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
    ASSERT_TRUE(Start(std::string(kOneAnalyzer) + "loader model=1 port=4\n"));
    EXPECT_EQ(Frame()->Loader, nullptr);
    EXPECT_FALSE(boxes.Texts().empty());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_LOADER_COMMAND));
}

TEST_F(StartupTest, ExitInstanceLeavesNothingBehind) {
    ASSERT_TRUE(Start(std::string(kOneAnalyzer) + "module analyzer=D serial=A12345-0001\n"));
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
