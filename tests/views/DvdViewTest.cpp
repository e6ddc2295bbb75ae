// The DVD main test view in the started program against the emulator: the shipped empty DVD
// test opened, a DVD put in and identified in DVD mode, one Start running the selected kinds
// one after another through the posted start, the refusals of the start, Stop while the next
// kind waits, and the file saved and opened again whole.
#include <QCheckBox>
#include <QRadioButton>

#include <sstream>

#include "CDVDAnalogView.h"
#include "CDVDAnnun.h"
#include "CDVDDoc.h"
#include "CMainGraph.h"
#include "CYRNMainView.h"
#include "CommandIds.h"
#include "DiscCodes.h"
#include "DocumentContext.h"
#include "DvdParity.h"
#include "MainFrameSettings.h"
#include "MainViewFixture.h"
#include "MediaMode.h"
#include "Messages.h"
#include "ViewHint.h"
#include "YrnFileReader.h"
#include "framework/MessageBoxScript.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace measure = rvk::measure;

namespace {

const char* const kDvdDisc = "disc name=\"DVD VIEW\" medium=dvd-rom\n"
                             "track mode1 length=20000\n"
                             "parity 0 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n"
                             "parity 2000 pi=120 pif=6 po=30 pof=1 uncorrectable=0\n"
                             "parity 2600 pi=10 pif=0 po=2 pof=0 uncorrectable=0\n"
                             "parity 19999 pi=10 pif=0 po=2 pof=0 uncorrectable=0\n";

class DvdViewTest : public MainViewFixture {
protected:
    void TearDown() override {
        MainViewFixture::TearDown();
        MediaMode = kMediaCd;
    }

    // The program on the DVD, the shipped empty DVD test opened, the disc put in again and
    // read by the DVD document.
    void OpenDvdTest() {
        using namespace rvk::test::benches;
        const std::string path = Dir() + "/disc.disc";
        std::ofstream(path) << kDvdDisc;
        // The emulator's time runs fast: its DVD reads at the test speed take a moment.
        setenv("RVK_TIME_SCALE", "50", 1);
        ASSERT_TRUE(
            Start(kAdapter + Analyzer("0:0", "letter=D disc=" + path) + PlainDrive("0:1", 'E')));
        unsetenv("RVK_TIME_SCALE");
        // The CD document the program starts with cannot read a DVD.
        ASSERT_TRUE(theApp.CloseCurrentTest(false));
        ASSERT_TRUE(theApp.OpenTestFile(RVK_SHARE_DIR "/DVD Test.yrn"));
        dvd = dynamic_cast<CDVDDoc*>(theApp.CurrentDocument);
        ASSERT_NE(dvd, nullptr);
        doc = dvd;
        yrn = dynamic_cast<CYRNMainView*>(theApp.MainTestView);
        ASSERT_NE(yrn, nullptr);
        view = yrn;
        EXPECT_EQ(MediaMode, kMediaDvd);
        emulator->Ctl({"tray", "D", "open"});
        ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 0; }));
        emulator->Ctl({"tray", "D", "close"});
        ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 1 && dvd->DiscInfo.DiscPresent; }));
        Frame()->AutoSavePrompt = 0;
        Frame()->Automation = 0;
        Frame()->BlankTest = 0;
        Frame()->CDTests = 0;
    }

    void Select(int dvdTests) {
        Frame()->DVDTests = dvdTests;
        dvd->StartAt = 1024;
        dvd->StopAt = 3400;
        dvd->UpdateAllViews(nullptr, HINT_DISC_INFO | HINT_CONTROLS);
    }

    // The order of the measure modes the drive was put in.
    std::string MeasureModes() const {
        std::istringstream log(emulator->Ctl({"log", "D"}));
        std::string modes;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("cdb=ea15", 0) == 0 || line.rfind("cdb=ea17", 0) == 0)
                modes += line.substr(4, 20) + " ";
        return modes;
    }

    bool Finished() const { return dvd->TestState != 0x20 && !dvd->TestEnding; }

    CDVDDoc* dvd = nullptr;
    CYRNMainView* yrn = nullptr;
};

} // namespace

TEST_F(DvdViewTest, TheShippedFileOpensADvdTestAndTheDiscIsReadAsADvd) {
    OpenDvdTest();
    EXPECT_EQ(Text(CRVKMainView::IDC_DISC_TYPE), "DVD-ROM");
    EXPECT_EQ(Text(CRVKMainView::IDC_LAYERS), "1");
    EXPECT_EQ(Text(CRVKMainView::IDC_COPY_PROTECT), "None");
    EXPECT_EQ(Text(CRVKMainView::IDC_FORMAT), "Data");
    EXPECT_EQ(dvd->DiscInfo.BlockSize, 2048);
    EXPECT_FALSE(dvd->LoadedFromFile);
    // The DVD form: no MSF radio, no QuickScan; Sum1 and Sum8 enabled on a recorded disc.
    EXPECT_FALSE(Control<QRadioButton>(CRVKMainView::IDC_MSF)->isVisibleTo(view));
    EXPECT_TRUE(yrn->Sum1Box()->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(CRVKMainView::IDC_BLANK_TEST)->isVisibleTo(view));
    EXPECT_FALSE(Control<QCheckBox>(CRVKMainView::IDC_BLANK_TEST)->isEnabled());
}

TEST_F(DvdViewTest, OneStartRunsSum8ThenSum1AndSavesOnce) {
    OpenDvdTest();
    Select(int(measure::kRunSum1 | measure::kRunSum8));
    emulator->Ctl({"log", "D", "clear"});
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return dvd->RunKinds == 3 && Finished(); }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 0; })) << "the disc is ejected";
    EXPECT_EQ(dvd->TestOutcomes[kErrorTestStatus] == 2 || dvd->TestOutcomes[kErrorTestStatus] == 3,
              true)
        << dvd->TestOutcomes[kErrorTestStatus];
    EXPECT_EQ(dvd->MeasureKind, 0u);
    // Sum8's measure mode, its end, Sum1's, its end: once each.
    EXPECT_EQ(MeasureModes(), "ea150000000000000110 ea170000000000000000 "
                              "ea150000000000000112 ea170000000000000000 ");
    const std::vector<std::string> saved = SavedFiles();
    ASSERT_EQ(std::count_if(saved.begin(), saved.end(),
                            [](const std::string& n) { return n.ends_with(".yrn"); }),
              1);
    // Both kinds' names show on the annunciator, the kind cell is empty again.
    EXPECT_FALSE(yrn->GetDvdAnnun()->LabelHidden(0));
    EXPECT_FALSE(yrn->GetDvdAnnun()->LabelHidden(1));
    EXPECT_TRUE(yrn->GetDvdAnnun()->LabelHidden(CDVDAnnun::kGradeItem));
}

TEST_F(DvdViewTest, TheStartRefusesInTheOrderOfItsChecks) {
    OpenDvdTest();
    const struct {
        const char* what;
        uint32_t start, stop;
        int dvdTests, blankTest;
        uint8_t discKind;
        const char* box;
    } cases[] = {
        {"stop before start", 3400, 1024, 3, 0, 2, "Start must be less than Stop"},
        {"127 sectors", 1024, 1151, 3, 0, 2, "Test must be at least 128 sectors"},
        {"nothing chosen", 1024, 3400, 0, 0, 2,
         "No Test Selected!\n\rPlease select Sum1, Sum8, Analog, or Blank"},
        {"F/T on a recorded disc", 1024, 3400, 3, 1, 2, "Disc is Not Blank!"},
        {"Sum1 on a blank disc", 1024, 3400, 1, 0, 64, "Disc is Blank!"},
    };
    const uint8_t kind = dvd->DiscInfo.DiscKind;
    for (const auto& c : cases) {
        rvk::framework::MessageBoxScript boxes;
        Frame()->DVDTests = c.dvdTests;
        Frame()->BlankTest = c.blankTest;
        dvd->DiscInfo.DiscKind = c.discKind;
        dvd->StartAt = c.start;
        dvd->StopAt = c.stop;
        EXPECT_FALSE(yrn->StartTest()) << c.what;
        ASSERT_EQ(boxes.Count(), 1u) << c.what;
        EXPECT_EQ(boxes.Texts()[0], c.box) << c.what;
        EXPECT_EQ(dvd->TestState, 1u) << c.what;
    }
    dvd->DiscInfo.DiscKind = kind;
}

TEST_F(DvdViewTest, StopWhileSum1WaitsEndsTheTestAsStopped) {
    OpenDvdTest();
    Select(int(measure::kRunSum1 | measure::kRunSum8));
    ClickStart();
    ASSERT_EQ(dvd->TestState, 0x20u);
    // The Sum8 run ends, waited for without serving messages; its end, run here, posts the
    // Sum1 start. Stop comes before that start runs.
    dvd->WorkerHandle->Wait(rvk::sync::kInfinite);
    yrn->OnTestDone();
    EXPECT_EQ(dvd->TestEnding, 2u) << "the end holds for the posted start";
    EXPECT_EQ(dvd->TestState, 0x20u) << "a second Start finds the drive busy";
    ClickStop();
    ASSERT_TRUE(PumpUntil([&] { return Finished() && dvd->TestState != 0x20; }));
    EXPECT_EQ(dvd->RunKinds, measure::kRunSum8);
    EXPECT_EQ(dvd->TestOutcomes[kErrorTestStatus], 4u);
}

TEST_F(DvdViewTest, TheResultViewsOfADvdTestAreTheDvdViews) {
    OpenDvdTest();
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    using View = rvk::DocumentContext::ResultView;
    // Automatic printing asks for the main test view and the analog view of the media mode:
    // it finds the DVD main view open and opens the DVD analog view, never a CD one.
    EXPECT_TRUE(context.OpenResultView(View::MainTest));
    EXPECT_TRUE(context.OpenResultView(View::Analog));
    EXPECT_TRUE(context.OpenResultView(View::MainTest));
    std::vector<std::string> classes;
    auto position = dvd->GetFirstViewPosition();
    while (position)
        classes.push_back(dvd->GetNextView(position)->GetRuntimeClass()->m_lpszClassName);
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"CDVDAnalogView", "CYRNMainView"}));
    EXPECT_NE(dynamic_cast<CDVDAnalogView*>(Frame()->AnalogView), nullptr);
}

TEST_F(DvdViewTest, EachViewKeepsItsAxesInItsOwnRecordsAndDrawsTheLayerBreak) {
    OpenDvdTest();
    Frame()->OnCmdMsg(ID_SHOW_ANALOG);
    auto* analog = dynamic_cast<CDVDAnalogView*>(Frame()->AnalogView);
    ASSERT_NE(analog, nullptr);
    for (int g = 0; g < 7; ++g) {
        EXPECT_EQ(analog->GetGraph(g)->m_channel, 7 + g);
        EXPECT_EQ(yrn->GetGraph(g)->m_channel, g);
    }
    const rvk::shell::MainCharts before = Frame()->MainCharts;
    for (int g = 0; g < 7; ++g) {
        yrn->GetGraph(g)->ApplyTimeScale(1.5 + g, 0.5, 4);
        analog->GetGraph(g)->ApplyTimeScale(2.5 + g, 0.5, 4);
        yrn->SaveGraphAxes(g);
        analog->SaveGraphAxes(g);
    }
    for (size_t r = 0; r < before.size(); ++r) {
        if (r >= 14 && r <= 20)
            EXPECT_EQ(Frame()->MainCharts[r].xmax, float(1.5 + double(r - 14))) << r;
        else if (r >= 21 && r <= 27)
            EXPECT_EQ(Frame()->MainCharts[r].xmax, float(2.5 + double(r - 21))) << r;
        else
            EXPECT_EQ(Frame()->MainCharts[r], before[r]) << r;
    }

    // Two layers: the break at the end of layer 0 over each graph's own record; one layer: none.
    Frame()->AutoX = 1;
    dvd->DvdPhysicalFormat[6] = 0x21;
    dvd->Layer0End = 256000;
    for (CYRNMainView* v : {static_cast<CYRNMainView*>(yrn), static_cast<CYRNMainView*>(analog)})
        v->RescaleGraphs();
    for (int g = 0; g < 7; ++g) {
        for (auto [v, record] : {std::pair{static_cast<CYRNMainView*>(yrn), 14 + g},
                                 std::pair{static_cast<CYRNMainView*>(analog), 21 + g}}) {
            const auto& lines = v->GetGraph(g)->GetVerticalLines();
            ASSERT_EQ(lines.size(), 1u) << g;
            EXPECT_DOUBLE_EQ(lines[0].x, 0.5);
            EXPECT_EQ(lines[0].y1, Frame()->MainCharts[size_t(record)].ymin) << record;
            EXPECT_EQ(lines[0].y2, Frame()->MainCharts[size_t(record)].ymax) << record;
            EXPECT_NEAR(v->GetGraph(g)->GetTimeAxis().GetMax(), 20000 / 512000.0 * 1.05, 1e-9);
        }
    }
    yrn->RescaleGraphs(); // once made, the line is kept, not made again
    EXPECT_EQ(yrn->GetGraph(0)->GetVerticalLines().size(), 1u);
    dvd->DvdPhysicalFormat[6] = 0x01;
    yrn->RescaleGraphs();
    EXPECT_TRUE(yrn->GetGraph(0)->GetVerticalLines().empty());
}

TEST_F(DvdViewTest, AStoppedRunIsAbortedBeforeItIsSaved) {
    OpenDvdTest();
    Select(int(measure::kRunSum8));
    dvd->StopAt = 19000;
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return dvd->Points.pointIndex > 10; }, 60000));
    ClickStop();
    ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
    EXPECT_EQ(dvd->TestOutcomes[kErrorTestStatus], 4u);
    // The saved file says so too.
    const std::vector<std::string> saved = SavedFiles();
    const auto file = std::find_if(saved.begin(), saved.end(),
                                   [](const std::string& n) { return n.ends_with(".yrn"); });
    ASSERT_NE(file, saved.end());
    std::ifstream in(DataFolder() + "/" + *file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto read = rvk::files::ReadYrnFile(bytes);
    ASSERT_TRUE(read.File.has_value());
    EXPECT_EQ(read.File->Outcomes[kErrorTestStatus], 4u);
}

// A blank DVD-R with F/T: only the blank test runs, Sum1 and Sum8 are greyed, and the test's
// end leaves the drive at the DVD speed.
TEST_F(DvdViewTest, ABlankDvdRunsTheBlankTestAlone) {
    OpenDvdTest();
    const std::string blank = std::string(RVK_SHIPPED_DISCS) + "/dvd-r-blank.disc";
    // The operator opens the tray, puts the blank disc in and closes it.
    emulator->Ctl({"tray", "D", "open"});
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 0; }));
    ASSERT_EQ(emulator->Ctl({"disc", "D", "swap", blank}).rfind("error", 0), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] {
        return dvd->TestState == 1 && dvd->DiscInfo.DiscKind == kDiscKindBlank;
    })) << dvd->TestState
        << " kind " << int(dvd->DiscInfo.DiscKind);
    EXPECT_FALSE(yrn->Sum1Box()->isEnabled());
    EXPECT_FALSE(yrn->Sum8Box()->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(CRVKMainView::IDC_BLANK_TEST)->isEnabled());
    Select(int(measure::kRunSum1 | measure::kRunSum8));
    Frame()->BlankTest = 1;
    Frame()->CDSpeed = 5;
    Frame()->DVDSpeed = 2;
    dvd->StopAt = 1024 + 2 * 25600; // two blocks of the scan
    rvk::framework::MessageBoxScript boxes;
    ClickStart();
    ASSERT_EQ(dvd->TestState, 0x80u) << (boxes.Count() ? boxes.Texts()[0] : "no box");
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState != 0x80 && !dvd->TestEnding; }, 60000));
    EXPECT_EQ(dvd->RunKinds, measure::kRunBlank);
    EXPECT_EQ(dvd->m_pDevice->m_speedIndex, 2u);
}
