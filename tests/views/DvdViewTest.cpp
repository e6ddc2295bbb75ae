// The DVD main test view in the started program against the emulator: the shipped empty DVD
// test opened, a DVD put in and identified in DVD mode, one Start running the selected kinds
// one after another through the posted start, the refusals of the start, Stop while the next
// kind waits, and the file saved and opened again whole.
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include <sstream>

#include "CCalResult.h"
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
#include "PdfTools.h"
#include "TempFolder.h"
#include "ViewHint.h"
#include "YrnFileReader.h"
#include "chartkit/QCAnnunciator.h"
#include "chartkit/QCColorTable.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/Timers.h"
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
    void OpenDvdTest(const char* disc = kDvdDisc) {
        using namespace rvk::test::benches;
        const std::string path = Dir() + "/disc.disc";
        std::ofstream(path) << disc;
        // The emulator's time runs fast: its DVD reads at the test speed take a moment.
        setenv("RVK_TIME_SCALE", "50", 1);
        ASSERT_TRUE(
            Start(kAdapter + Analyzer("0:0", "letter=D disc=" + path) + PlainDrive("0:1", 'E')));
        unsetenv("RVK_TIME_SCALE");
        // The CD document the program starts with cannot read a DVD.
        OpenYrn(RVK_SHARE_DIR "/DVD Test.yrn");
        if (HasFatalFailure()) return;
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

    // The current test closed and the DVD test file opened in its place.
    void OpenYrn(const std::string& path) {
        ASSERT_TRUE(theApp.CloseCurrentTest(false));
        ASSERT_TRUE(theApp.OpenTestFile(path));
        dvd = dynamic_cast<CDVDDoc*>(theApp.CurrentDocument);
        ASSERT_NE(dvd, nullptr);
        doc = dvd;
        yrn = dynamic_cast<CYRNMainView*>(theApp.MainTestView);
        ASSERT_NE(yrn, nullptr);
        view = yrn;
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

    int SavedYrnFiles() const {
        int count = 0;
        for (const std::string& name : SavedFiles())
            count += name.ends_with(".yrn");
        return count;
    }

    bool Finished() const { return dvd->TestState != 0x20 && !dvd->TestEnding; }

    // The items of the annunciator whose name shows: ink other than the cell's fill in the
    // top of its cell, where the name is drawn, with the view's page drawn into an image.
    std::vector<int> NamedItems() const {
        QImage image(1000, 640, QImage::Format_RGB32);
        image.fill(Qt::white);
        yrn->Render(image);
        const CDVDAnnun* annun = yrn->GetDvdAnnun();
        const rvk::chartkit::QCAnnunciator& a = *annun->m_pAnnunciator;
        const QRectF window =
            rvk::chartkit::QCPage::PlaceRect(annun->GetPlacement(), QRectF(image.rect()));
        std::vector<int> named;
        for (int item = 0; item < CDVDAnnun::kItems; ++item) {
            const QRectF cell = a.CellRect(size_t(item), window);
            const QRgb fill = rvk::chartkit::QCColor(a.CellColor(size_t(item))).rgb();
            int ink = 0;
            for (int y = int(cell.top()) + 3; y < int(cell.top() + cell.height() * 0.35); ++y)
                for (int x = int(cell.left()) + 3; x < int(cell.right()) - 3; ++x)
                    ink += image.pixel(x, y) != fill;
            if (ink) named.push_back(item);
        }
        return named;
    }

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

// The names of the annunciator's items show once their kind has run (Sum8: the PIE and POE
// items, Sum1: the bytes and failures, UNCR after either); hidden names leave no ink. The
// grade and kind cells never show a name.
TEST_F(DvdViewTest, TheAnnunciatorNamesTheItemsOfTheKindsRun) {
    OpenDvdTest();
    const std::vector<int> sum8 = {1, 4, 6, 8, 11, 15, 18};
    const std::vector<int> sum1 = {0, 2, 3, 5, 6, 7, 9, 10, 12, 14, 16, 17, 19};
    std::vector<int> both;
    for (int item = 0; item < CDVDAnnun::kItems; ++item)
        if (item != CDVDAnnun::kGradeItem && item != CDVDAnnun::kKindItem) both.push_back(item);
    const struct {
        uint32_t runs;
        const std::vector<int>& named;
    } cases[] = {{0, {}},
                 {measure::kRunSum8, sum8},
                 {measure::kRunSum1, sum1},
                 {measure::kRunSum1 | measure::kRunSum8, both}};
    for (const auto& c : cases) {
        dvd->RunKinds = c.runs;
        yrn->UpdateAnnunciator();
        EXPECT_EQ(NamedItems(), c.named) << c.runs;
    }

    const struct {
        float grade;
        const char* text;
    } grades[] = {{0, "GRADE A"}, {3, "GRADE D"}, {4, "GRADE F"}};
    for (const auto& g : grades) {
        dvd->ErrorRateResults[CDVDAnnun::kGradeItem] = g.grade;
        yrn->UpdateAnnunciator();
        EXPECT_EQ(
            yrn->GetDvdAnnun()->m_pAnnunciator->ValueText(CDVDAnnun::kGradeItem).toStdString(),
            g.text);
    }
}

// A Sum8 test saved and opened again: its page names its items.
TEST_F(DvdViewTest, ALoadedTestNamesTheItemsOfItsKinds) {
    OpenDvdTest();
    Select(int(measure::kRunSum8));
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return dvd->RunKinds == measure::kRunSum8 && Finished(); }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 0; })) << "the disc is ejected";
    const std::vector<std::string> saved = SavedFiles();
    const auto file = std::find_if(saved.begin(), saved.end(),
                                   [](const std::string& n) { return n.ends_with(".yrn"); });
    ASSERT_NE(file, saved.end());
    OpenYrn(DataFolder() + "/" + *file);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dvd->LoadedFromFile);
    EXPECT_EQ(dvd->RunKinds, measure::kRunSum8);
    // A panel on loaded data keeps every name where it was built; the grade and kind cells
    // show none.
    std::vector<int> named;
    for (int item = 0; item < CDVDAnnun::kItems; ++item)
        if (item != CDVDAnnun::kGradeItem && item != CDVDAnnun::kKindItem) named.push_back(item);
    EXPECT_EQ(NamedItems(), named);
}

// The shipped DVDs identified on the form: type, layers, track path, protection, regions.
TEST_F(DvdViewTest, TheShippedDvdsShowTheirLayersPathProtectionAndRegions) {
    OpenDvdTest();
    const struct {
        const char* disc;
        uint32_t sectors;
        const char *type, *format, *layers, *path, *protect, *region;
    } cases[] = {
        {"dvd-video", 600000, "DVD-ROM", "Video", "1", "", "CSS", "2"},
        {"dvd9-otp", 4171712, "DVD-ROM", "Data", "2", "OTP", "None", "12345678"},
        {"dvd+r-dl", 4173824, "DVD+R DL", "Data", "2", "PTP", "None", "12345678"},
    };
    Frame()->AutoX = 1;
    for (const auto& c : cases) {
        // Out with the tray, the next disc in and the tray closed on it.
        emulator->Ctl({"tray", "D", "open"});
        ASSERT_TRUE(PumpUntil([&] { return dvd->TestState == 0; })) << c.disc;
        const std::string inserted = emulator->Ctl({"disc", "D", "swap", c.disc});
        ASSERT_EQ(inserted.find("error"), std::string::npos) << inserted;
        ASSERT_TRUE(PumpUntil([&] {
            return dvd->TestState == 1 && dvd->DiscInfo.DiscPresent &&
                   dvd->DiscInfo.SectorCount == c.sectors;
        })) << c.disc
            << " " << dvd->TestState << " " << dvd->DiscInfo.DiscPresent << " "
            << dvd->DiscInfo.SectorCount << " " << inserted;
        EXPECT_EQ(Text(CRVKMainView::IDC_DISC_TYPE), c.type) << c.disc;
        EXPECT_EQ(Text(CRVKMainView::IDC_FORMAT), c.format) << c.disc;
        EXPECT_EQ(Text(CRVKMainView::IDC_LAYERS), c.layers) << c.disc;
        EXPECT_EQ(Text(CRVKMainView::IDC_TRACK_PATH), c.path) << c.disc;
        EXPECT_EQ(Text(CRVKMainView::IDC_COPY_PROTECT), c.protect) << c.disc;
        EXPECT_EQ(Text(CRVKMainView::IDC_REGION), c.region) << c.disc;
        // Two layers: the break where layer 0 ends, in gigabytes.
        const auto& lines = yrn->GetGraph(0)->GetVerticalLines();
        if (std::string(c.layers) == "2") {
            EXPECT_EQ(dvd->Layer0End, 2086912u) << c.disc;
            ASSERT_EQ(lines.size(), 1u) << c.disc;
            EXPECT_DOUBLE_EQ(lines[0].x, dvd->Layer0End / 512000.0) << c.disc;
        } else {
            EXPECT_TRUE(lines.empty()) << c.disc;
        }
    }
}

// The DVD SL calibration disc: a short first pass, the second over 470000-540000 sectors, the
// averages of each into their column of the results dialog; nothing saved, nothing ejected.
TEST_F(DvdViewTest, TheSlCalibrationDiscRunsItsSecondPassIntoTheResults) {
    OpenDvdTest("disc name=\"DVD SL CAL\" medium=dvd-rom\n"
                "track mode1 length=560000\n"
                "parity 0 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n"
                "parity 559999 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n"
                "analog 0 reflectivity=70 i3=0.3 i11=0.65 beta=4 jitter=8 focus=5 tracking=3\n"
                "analog 6000 reflectivity=70 i3=0.3 i11=0.65 beta=4 jitter=8 focus=5 tracking=3\n"
                "analog 6200 reflectivity=55 i3=0.35 i11=0.7 beta=6 jitter=9.5 focus=5 "
                "tracking=3\n");
    setenv("RVK_TIME_SCALE", "50", 1);
    rvk::framework::MessageBoxScript boxes;
    theApp.CommandLine.CalibrationDisc = 5;
    Frame()->DVDTests = 0;
    Frame()->CDTests = 2;
    dvd->StartAt = 1024;
    dvd->StopAt = 3400;
    dvd->UpdateAllViews(nullptr, HINT_DISC_INFO | HINT_CONTROLS);
    emulator->Ctl({"log", "D", "clear"});
    ClickStart();
    ASSERT_EQ(dvd->TestState, 0x100u) << (boxes.Count() ? boxes.Texts().back() : "");
    const bool ended = PumpUntil([&] { return dvd->TestState == 1 && !dvd->TestEnding; }, 120000);
    unsetenv("RVK_TIME_SCALE");
    theApp.CommandLine.CalibrationDisc = 0;
    ASSERT_TRUE(ended);
    CCalResult* results = Frame()->CalResultDlg;
    ASSERT_NE(results, nullptr);
    const auto number = [&](int id) { return std::stod(results->GetDlgItemText(id)); };
    // Without the module the drive measures beta and jitter.
    EXPECT_NEAR(number(1165), 4, 0.2) << "BETA, first pass";
    EXPECT_NEAR(number(1170), 6, 0.2) << "BETA, second pass";
    EXPECT_NEAR(number(1166), 8, 0.3) << "JIT, first pass";
    EXPECT_NEAR(number(1171), 9.5, 0.3) << "JIT, second pass";
    EXPECT_EQ(results->GetDlgItemText(1163).find('.') + 4, results->GetDlgItemText(1163).size())
        << "MOD with three decimals";
    EXPECT_EQ(results->GetDlgItemText(1166).find('.') + 3, results->GetDlgItemText(1166).size())
        << "JIT with two decimals";
    EXPECT_EQ(dvd->StartAt, 470000u);
    EXPECT_EQ(dvd->StopAt, 540000u);
    EXPECT_EQ(Text(CRVKMainView::IDC_START_AT), "470000");
    EXPECT_EQ(Text(CRVKMainView::IDC_DISC_ID).toStdString(),
              dvd->m_pDevice->m_analyzerId + " Band6");
    EXPECT_EQ(dvd->CalPassCount, 0u);
    EXPECT_TRUE(dvd->FilePath.empty()) << "nothing saved";
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_NE(emulator->Ctl({"tray", "D", "show"}).find("tray=closed"), std::string::npos)
        << "nothing ejected";
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // Each pass put the drive in the analog mode once.
    std::istringstream log(emulator->Ctl({"log", "D"}));
    int analogModes = 0;
    for (std::string line; std::getline(log, line);)
        analogModes += line.rfind("cdb=ea1510", 0) == 0;
    EXPECT_EQ(analogModes, 2);
}

// A saved DVD test printed from its main view: the header names its file, the logo and the
// view's picture; Print All gives the error chart pages under the DVD titles.
TEST_F(DvdViewTest, ASavedDvdTestPrintsItsViewAndItsCharts) {
    OpenDvdTest();
    Select(int(measure::kRunSum8));
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return dvd->RunKinds == measure::kRunSum8 && Finished(); }, 60000));
    ASSERT_TRUE(dvd->FilePath.ends_with(".yrn")) << dvd->FilePath;

    rvk::test::TempFolder out("rvk-dvd-print");
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    Frame()->AutoPrintErrorView = 1;
    yrn->OnCmdMsg(ID_FILE_PRINT, nullptr);
    Frame()->AutoPrintErrorView = 0;
    auto files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string text = rvk::test::PdfText(files[0]);
    EXPECT_NE(text.find("File: " + dvd->FilePath), std::string::npos) << text;
    const auto images = rvk::test::PdfImages(files[0]);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].width, yrn->width());
    EXPECT_EQ(images[1].height, yrn->height());
    std::filesystem::remove(files[0]);

    Frame()->AutoPrintAllCharts = 1;
    Frame()->OnCmdMsg(ID_FILE_PRINT_ALL);
    EXPECT_TRUE(PumpUntil([&] { return Frame()->PrintAllDone; }));
    Frame()->AutoPrintAllCharts = 0;
    unsetenv("RVK_PRINT_TO");
    files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string charts = rvk::test::PdfText(files[0]);
    for (const char* title : {"PI Bytes", "PIE", "PIF", "PO Bytes", "POE", "POF"})
        EXPECT_NE(charts.find(title), std::string::npos) << title << " in\n" << charts;
    EXPECT_EQ(charts.find("BLER"), std::string::npos) << charts;
}

// Automation with the "F" switch: the test is saved with its tray open, and the tray stands
// open for the tail's wait before it closes on whatever disc the operator put in; the disc
// that was tested is not read and tested again meanwhile.
TEST_F(DvdViewTest, TheFSwitchLeavesTheTrayOpenWithoutARetest) {
    OpenDvdTest();
    Select(int(measure::kRunSum8));
    emulator->Ctl({"log", "D", "clear"});
    theApp.CommandLine.NoAutoloader = true;
    Frame()->Automation = 1;
    // The tray as the end of the test moves it, in program time, and the measure modes sent
    // by the time it closes.
    struct Seen {
        bool open;
        uint64_t at;
        std::string modes;
    };
    std::vector<Seen> seen;
    const uintptr_t watch = rvk::framework::SetTimer(100, [&](uint32_t) {
        const bool open = emulator->Ctl({"tray", "D", "show"}).find("tray=open") == 0;
        if (seen.empty() || seen.back().open != open)
            seen.push_back({open, rvk::sync::NowMs(), MeasureModes()});
    });
    ClickStart();
    ASSERT_EQ(dvd->TestState, 0x20u);
    const bool moved = PumpUntil([&] { return seen.size() >= 3; }, 50000);
    rvk::framework::KillTimer(watch);
    Frame()->Automation = 0;
    theApp.CommandLine.NoAutoloader = false;
    ASSERT_TRUE(moved);
    EXPECT_FALSE(seen[0].open);
    EXPECT_TRUE(seen[1].open);
    EXPECT_FALSE(seen[2].open);
    EXPECT_GE(seen[2].at - seen[1].at, 6000u) << "the tray stood open";
    EXPECT_EQ(seen[2].modes, "ea150000000000000110 ea170000000000000000 ") << "tested once";
    EXPECT_EQ(SavedFiles().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState <= 1 && !dvd->TestEnding; }, 30000));
}

// Automation with the autoloader on DVDs: the operator's good disc to the output bin, the
// loaded failing one (uncorrectable blocks) to the reject bin, one saved test each, then "Out
// of Discs". Short DVDs of the test's own in place of the shipped ones.
TEST_F(DvdViewTest, TheLoaderBinsEachDvdByItsVerdict) {
    const std::string discs = Dir() + "/discs";
    std::filesystem::create_directories(discs);
    // The bench's other drive holds the shipped demo disc.
    std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() /
                                   "../../emulator/discs/demo.disc",
                               discs + "/demo.disc");
    std::ofstream(discs + "/dvd-good.disc")
        << "disc name=\"DVD GOOD\" medium=dvd-rom\ntrack mode1 length=4000\n"
           "parity 0 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n"
           "parity 3999 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n";
    std::ofstream(discs + "/dvd-bad.disc")
        << "disc name=\"DVD BAD\" medium=dvd-rom\ntrack mode1 length=4000\n"
           "parity 0 pi=300 pif=40 po=60 pof=20 uncorrectable=2\n"
           "parity 3999 pi=300 pif=40 po=60 pof=20 uncorrectable=2\n";
    setenv("RVK_EMULATOR_DISCS", discs.c_str(), 1);
    setenv("RVK_TIME_SCALE", "50", 1);
    StartAutomated("model=1 port=3 serves=D input=dvd-bad:BAD1 move-ms=500",
                   "DVDTests=2\nCDTests=0\n");
    unsetenv("RVK_TIME_SCALE");
    unsetenv("RVK_EMULATOR_DISCS");
    if (HasFatalFailure()) return;
    OpenYrn(RVK_SHARE_DIR "/DVD Test.yrn");
    if (HasFatalFailure()) return;
    rvk::framework::MessageBoxScript script;
    ASSERT_EQ(emulator->Ctl({"disc", "D", "insert", "dvd-good"}).find("error"), std::string::npos);
    const bool boxed = PumpUntil([&] { return script.Count() >= 1; }, 100000);
    Frame()->Automation = 0;
    ASSERT_TRUE(boxed) << emulator->Ctl({"loader", "journal"});
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Out of Discs"});
    const std::string show = emulator->Ctl({"loader", "show"});
    EXPECT_NE(show.find("output count=1 capacity=100 discs=DVD GOOD"), std::string::npos) << show;
    EXPECT_NE(show.find("reject count=1 capacity=100 discs=dvd-bad:BAD1"), std::string::npos)
        << show;
    EXPECT_EQ(SavedYrnFiles(), 2) << ::testing::PrintToString(SavedFiles());
    ASSERT_TRUE(PumpUntil([&] { return dvd->TestState <= 1 && !dvd->TestEnding; }, 30000));
}
