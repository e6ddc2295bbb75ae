// The CD main test view in the started program against the emulator: the form the operator
// sees, the start's checks in their order, the range checks, whole tests started with the
// Start button and ended by the workers or by Stop, and where the workers' end goes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

#include "Benches.h"
#include "CAnnun.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CircWorkers.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "MainViewFixture.h"
#include "MainViewForm.h"
#include "Messages.h"
#include "PdfTools.h"
#include "StartupFixture.h"
#include "TempFolder.h"
#include "TestEndReceiver.h"
#include "TestThreadBlock.h"
#include "chartkit/QCRTPlot.h"
#include "framework/CRecordingDC.h"
#include "framework/MessagePump.h"
#include "framework/MessageTarget.h"
#include "framework/Messages.h"
#include "framework/PrintDialogScript.h"
#include "framework/PrintSystem.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

#ifndef RVK_ARTIFACTS_DIR
#error "RVK_ARTIFACTS_DIR names the folder the screenshot goes to"
#endif

namespace fw = rvk::framework;

namespace {

class MainViewTest : public MainViewFixture {};

TEST_F(MainViewTest, TheFormShowsTheDiscAndItsRange) {
    StartWith(kAudioDisc);
    EXPECT_EQ(Text(CRVKMainView::IDC_DISC_TYPE), "CD-DA");
    EXPECT_EQ(Text(CRVKMainView::IDC_FORMAT), "Audio");
    EXPECT_EQ(Text(CRVKMainView::IDC_TRACKS), "01");
    EXPECT_EQ(Text(CRVKMainView::IDC_SESSIONS), "01");
    // An audio disc's range is shown as MSF once the radio says so; the fields follow.
    Control<QRadioButton>(CRVKMainView::IDC_MSF)->click();
    EXPECT_EQ(view->MsfDisplay, 1);
    EXPECT_EQ(Text(CRVKMainView::IDC_START_AT), "00:02:00");
    Control<QRadioButton>(CRVKMainView::IDC_SECTORS)->click();
    EXPECT_EQ(Text(CRVKMainView::IDC_START_AT), "150");
    EXPECT_EQ(Text(CRVKMainView::IDC_STOP_AT), QString::number(doc->StopAt));
    EXPECT_TRUE(Control<QPushButton>(CRVKMainView::IDC_START)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(CRVKMainView::IDC_ANALOG)->isEnabled()) << "no module";

    // A typed stop, read when the field is left; a text that is no number keeps the value.
    QLineEdit* stop = Control<QLineEdit>(CRVKMainView::IDC_STOP_AT);
    for (const auto& [typed, expected] :
         {std::pair{"2000", 2000u}, std::pair{"20x0", 2000u}, std::pair{"99999999999", 2000u}}) {
        stop->setText(typed);
        stop->setModified(true);
        emit stop->editingFinished();
        EXPECT_EQ(doc->StopAt, expected) << typed;
    }
    EXPECT_EQ(Text(CRVKMainView::IDC_STOP_AT), "2000") << "every view shows the stored value";

    // The typed Disc ID goes into the document at every change.
    Control<QLineEdit>(CRVKMainView::IDC_DISC_ID)->setText("Batch 7");
    EXPECT_EQ(doc->DiscId, "Batch 7");
}

// The checks of Start, in their order: the first that applies speaks, and nothing starts.
TEST_F(MainViewTest, StartChecksInTheirOrder) {
    StartWith(kAudioDisc);
    struct Case {
        const char* name;
        uint32_t testState;
        int automation, signature, postGap;
        const char* box;
        uint32_t icon;
    };
    const Case cases[] = {
        {"busy", 0x20, 0, 1, 0, "Drive Busy!", 0},
        {"busy under automation", 0x80, 1, 0, 1, "Drive Busy!", 0},
        {"no disc", 0, 0, 1, 0, "No Disc in Drive", fw::MB_ICONSTOP},
        // A verification running does not make the drive busy: the next check speaks.
        {"validation without postgap", 0x40, 0, 1, 0,
         "'Test PostGap' Must Be Set\r\nWhen Validating Signature", fw::MB_ICONSTOP},
        {"validation without postgap, idle", 1, 0, 1, 0,
         "'Test PostGap' Must Be Set\r\nWhen Validating Signature", fw::MB_ICONSTOP},
    };
    DialogDriver dialogs;
    auto prompted = dialogs.WhenShown("CAutoVerify", [](QDialog& d) { d.reject(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = boxes.Count();
        doc->TestState = c.testState;
        Frame()->Automation = c.automation;
        Frame()->DoSignatureTest = c.signature;
        Frame()->PostGapTest = c.postGap;
        ClickStart();
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().text, c.box);
        EXPECT_EQ(boxes.Boxes().back().type & fw::MB_ICONMASK, c.icon);
        EXPECT_FALSE(doc->WorkerHandle);
        EXPECT_FALSE(*prompted) << "refused before the signature prompt";
    }
    doc->TestState = 1;
    Frame()->Automation = Frame()->DoSignatureTest = 0;
}

// The range checks of the start, with the stop trimmed of the postgap and the Track-at-Once
// run-out; a trimmed stop at or before the start is refused, never a test of four billion
// sectors.
TEST_F(MainViewTest, RangeChecksBeforeTheTest) {
    StartWith(kAudioDisc);
    struct Case {
        uint32_t start, stop;
        int postGap;
        uint8_t recordMode;
        const char* box; // none: the test starts
    };
    const Case cases[] = {
        {150, 299, 1, 0, "Test must be at least 150 sectors"},
        {100, 249, 1, 0, "Test must be at least 150 sectors"},
        {149, 400, 1, 0, "Start must be at least\r\n150 sectors (00:02:02)"},
        {150, 300, 0, 0, "Start must be less than Stop"},
        {150, 304, 0, 2, "Start must be less than Stop"},
        {150, 300, 1, 0, nullptr},
        {150, 500, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.stop));
        const size_t before = boxes.Count();
        doc->StartAt = c.start;
        doc->StopAt = c.stop;
        Frame()->PostGapTest = c.postGap;
        doc->DiscInfo.RecordMode = c.recordMode;
        doc->TestOutcomes[kErrorTestStatus] = 0; // no "Clear Data?" between the cases
        view->StartTest();
        if (c.box) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Boxes().back().text, c.box);
            EXPECT_EQ(boxes.Boxes().back().type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
            EXPECT_EQ(doc->TestState, 1u);
            continue;
        }
        EXPECT_EQ(boxes.Count(), before);
        EXPECT_EQ(doc->TestState, 0x20u);
        const uint32_t expectedStop =
            c.postGap ? c.stop : c.stop - 150 - (c.recordMode == 2 ? 4 : 0);
        EXPECT_EQ(doc->m_pDevice->m_testLength, expectedStop - c.start);
        ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    }
    doc->DiscInfo.RecordMode = 1;
}

// Start, the records at the emulated speed, the graphs and the annunciator filling, and the end
// of the test graded by the alarm limits; the view at the end is kept as a picture.
TEST_F(MainViewTest, AWholeTestFromTheStartButton) {
    StartWith(kAudioDisc);
    view->resize(1000, 700);
    struct Case {
        float pkE12Limit;
        uint32_t status;
    };
    for (const Case& c : {Case{1000, 2}, Case{401, 3}}) {
        SCOPED_TRACE(c.status);
        PassingLimits();
        Frame()->AlarmLimits.PKE12 = c.pkE12Limit;
        doc->SetCircAlarmLimits();
        ClickStart();
        ASSERT_EQ(doc->TestState, 0x20u) << (boxes.Count() ? boxes.Texts().back() : "");
        EXPECT_FALSE(Control<QPushButton>(CRVKMainView::IDC_START)->isEnabled() &&
                     doc->TestState == 0)
            << "Start stays usable only with a disc";
        ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
        EXPECT_EQ(Status(), c.status);
        EXPECT_FALSE(SerialReceiverRunning()) << "the end of the test ends the receiver";
        // About one point a second of the disc, in every graph, and the grade shown.
        for (int k = 0; k < 7; ++k) {
            CMainGraph* graph = view->GetGraph(k);
            ASSERT_NE(graph, nullptr);
            ASSERT_NE(graph->m_pPlot, nullptr);
            EXPECT_GE(graph->m_pPlot->GetShownCount(), 38u) << k;
        }
        EXPECT_EQ(doc->ChannelSeries[4]->GetPointCount() > 0, true);
        CloseTrayOnTheDisc();
    }
    const std::filesystem::path dir = RVK_ARTIFACTS_DIR;
    std::filesystem::create_directories(dir);
    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "main-view.png").string())));
    EXPECT_EQ(shot.width(), 1000);
}

// Stop midway: the test ends aborted, the receiver ends and nothing more runs.
TEST_F(MainViewTest, StopMidwayAbortsTheTest) {
    StartWith(kAudioDisc);
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "30", "count=100000", "opcode=0xD8"}), "ok");
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    fw::WaitAndPumpMessages(300);
    ClickStop();
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    EXPECT_EQ(Status(), 4u);
    EXPECT_EQ(g_testThreadBlock.Abort.load(), 1u);
    EXPECT_FALSE(SerialReceiverRunning());
    fw::WaitAndPumpMessages(1500);
    EXPECT_EQ(doc->TestState, 0u) << "no further pass: the disc is ejected";
    EXPECT_EQ(Status(), 4u);
}

// A worker that has not ended a second after Stop is never killed: the test ends at once, the
// worker is waited for before the next start, and its own late end never ends that test.
TEST_F(MainViewTest, AWorkerThatRunsOnIsWaitedForNeverKilled) {
    StartWith(kAudioDisc);
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    CloseTrayOnTheDisc();
    // A test whose worker is slow to see Abort: it ends 15 s on (past the end of the test, its
    // eject and the disc closed in again), with the end message every worker posts.
    const fw::WindowHandle receiver = doc->EndReceiver->GetSafeHwnd();
    doc->WorkerHandle = fw::WorkerThread::Start([receiver] {
        rvk::sync::SleepMs(15000);
        fw::PostMessage(receiver, WM_TEST_DONE);
        return uint32_t(1);
    });
    doc->TestState = doc->m_pDevice->m_state = 0x20;
    g_testThreadBlock.Abort = 0;
    ClickStop();
    EXPECT_EQ(doc->TestState, 1u) << "ended after the second";
    EXPECT_EQ(Status(), 4u);
    ASSERT_TRUE(doc->WorkerHandle);
    EXPECT_TRUE(doc->WorkerHandle->IsRunning()) << "never killed";
    EXPECT_EQ(doc->EndReceiver->LateEndsExpected(), 1u);
    CloseTrayOnTheDisc();
    ASSERT_TRUE(doc->WorkerHandle->IsRunning());

    PassingLimits();
    ClickStart(); // "Clear Data?" is answered Yes

    EXPECT_EQ(doc->TestState, 0x20u) << "the next start waited for the worker";
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    EXPECT_EQ(doc->EndReceiver->LateEndsExpected(), 0u);
    EXPECT_EQ(Status(), 2u) << "the second test ran whole";
}

// The workers' end goes to the document's receiver, which hands it to the test view open then:
// a view closed during the test never takes the end with it.
TEST_F(MainViewTest, TheEndReachesTheViewOpenNow) {
    StartWith(kAudioDisc);
    EXPECT_EQ(doc->m_pDevice->m_hMainViewWnd, doc->EndReceiver->GetSafeHwnd());
    struct Gone : fw::MessageTarget {
        intptr_t OnMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
    };
    auto gone = std::make_unique<Gone>();
    doc->EndReceiver->SetTestDoneView(gone->GetSafeHwnd());
    gone.reset();
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    EXPECT_NE(Status(), 1u);
}

// Stop during a blank test: the test is aborted, never passed or failed, and the operator is
// asked whether to save it.
TEST_F(MainViewTest, StopDuringABlankTestAbortsIt) {
    setenv("RVK_TIME_SCALE", "5", 1);
    StartWith("disc name=\"BLANK\" medium=cd-r blank=yes\n"
              "atip lead-in=97:24:01 last-lead-out=79\n"
              "analog 0 tracking=12 focus=20\nanalog 75 tracking=30 focus=10\n");
    unsetenv("RVK_TIME_SCALE");
    Frame()->BlankTest = 1;
    view->StartTest();
    ASSERT_EQ(doc->TestState, 0x80u) << (boxes.Count() ? boxes.Texts().back() : "");
    fw::WaitAndPumpMessages(1500);
    boxes.Answer(fw::IDNO);
    ClickStop();
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(doc->TestOutcomes[kBlankStatus], 4u);
    ASSERT_GE(boxes.Count(), 1u);
    const auto last = boxes.Boxes().back();
    EXPECT_EQ(last.text, "Drive D: Aborted\r\nSave Data?");
    EXPECT_EQ(last.type & fw::MB_TYPEMASK, fw::MB_YESNO);
    EXPECT_EQ(last.type & fw::MB_SYSTEMMODAL, fw::MB_SYSTEMMODAL);
    Frame()->BlankTest = 0;
}

// A chosen calibration disc's name becomes the Disc ID at Start, in the field and the
// document alike.
TEST_F(MainViewTest, TheCalibrationDiscsNameIsTheDiscId) {
    StartWith(kAudioDisc);
    theApp.CommandLine.CalibrationDisc = 2;
    doc->StartAt = 150;
    doc->StopAt = 1000;
    ClickStart();
    const std::string id = doc->m_pDevice->m_analyzerId + " RM-3 Trk20";
    EXPECT_EQ(Text(CRVKMainView::IDC_DISC_ID).toStdString(), id);
    EXPECT_EQ(doc->DiscId, id);
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    theApp.CommandLine.CalibrationDisc = 0;
}

// The view prints as one page: the header lines in order, a bare "File: " for a test never
// saved, the logo and the view's picture at its own pixel size with its aspect kept.
TEST_F(MainViewTest, TheViewPrintsItsHeaderAndPictureOnOnePage) {
    StartWith(kAudioDisc);
    rvk::test::TempFolder out("rvk-view-print");
    fw::PrintDialogScript dialogs;
    // Without AutoPrintErrorView the print dialog asks; cancelled, nothing is printed.
    Frame()->AutoPrintErrorView = 0;
    dialogs.Answer(fw::IDCANCEL);
    view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].maxPage, 1u);

    Frame()->AutoPrintErrorView = 1;
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    unsetenv("RVK_PRINT_TO");
    Frame()->AutoPrintErrorView = 0;
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
    const auto files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(rvk::test::ReadPdfInfo(files[0]).pages, 1);
    const std::string text = rvk::test::PdfText(files[0]);
    size_t at = 0;
    for (const char* line : {"RVK v2.4.3", "Main View", "Date: ", "File:\n"}) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    const auto images = rvk::test::PdfImages(files[0]);
    ASSERT_EQ(images.size(), 2u);
    const auto& picture = images[1];
    EXPECT_EQ(picture.width, view->width());
    EXPECT_EQ(picture.height, view->height());
    EXPECT_NEAR(picture.xPpi, picture.yPpi, 1);
    // The logo is the first image, a third of the page wide (A4 less its margins).
    EXPECT_NEAR(images[0].width * 1.0 / images[0].xPpi, (210 - 2 * 6.35) / 25.4 / 3, 0.05);
}

// A printer that can make none of the header's fonts: "Cannot Load Font" (no icon) for each,
// and the page still prints, in the printer's own font.
TEST_F(MainViewTest, FontsThePrinterCannotMakeAreReportedAndThePageStillPrints) {
    StartWith(kAudioDisc);
    struct FontlessPrinter : fw::PrintSystem {
        struct Surface : fw::PrintSurface {
            explicit Surface(fw::CDC& dc) : dc(dc) {}
            fw::CDC& DC() override { return dc; }
            bool Begin(std::string&) override { return true; }
            bool NewPage(std::string&) override { return true; }
            bool End(std::string&) override { return true; }
            void Abort() override {}
            fw::CDC& dc;
        };
        std::string DefaultPrinter() override { return "Office"; }
        std::unique_ptr<fw::PrintSurface> Open(const fw::PrintTarget&, const std::string&,
                                               std::string&) override {
            return std::make_unique<Surface>(dc);
        }
        fw::CRecordingDC dc = fw::CRecordingDC::Paper();
    } printer;
    printer.dc.RefuseFonts(true);
    fw::PrintSystem* previous = fw::SetPrintSystem(&printer);
    Frame()->AutoPrintErrorView = 1;
    const size_t shown = boxes.Boxes().size();
    view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    Frame()->AutoPrintErrorView = 0;
    fw::SetPrintSystem(previous);

    const auto all = boxes.Boxes();
    ASSERT_EQ(all.size(), shown + 3);
    for (size_t i = shown; i < all.size(); ++i) {
        EXPECT_EQ(all[i].text, "Cannot Load Font");
        EXPECT_EQ(all[i].type & fw::MB_ICONMASK, 0u);
    }
    const std::vector<std::string> texts = printer.dc.Texts();
    for (const char* line : {"Main View", "v2.4.3"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    for (const auto& op : printer.dc.Ops())
        if (op.kind == fw::CRecordingDC::Kind::Text) EXPECT_EQ(op.pointTenths, 100) << op.text;
}

// After an emulated test, Print All and the summary go to RVK_PRINT_TO: the error chart page
// (no analog data, no analog page) and the report with the test's verdict.
TEST_F(MainViewTest, AfterATestPrintAllAndTheSummaryArePdfs) {
    StartWith(kAudioDisc);
    PassingLimits();
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }));
    ASSERT_EQ(Status(), 2u);

    rvk::test::TempFolder out("rvk-after-test");
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    Frame()->AutoPrintAllCharts = 1;
    Frame()->OnCmdMsg(ID_FILE_PRINT_ALL);
    EXPECT_TRUE(PumpUntil([&] { return Frame()->PrintAllDone; }));
    auto files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(rvk::test::PdfText(files[0]).find("Test Speed:"), std::string::npos);
    std::filesystem::remove(files[0]);

    Frame()->OnCmdMsg(ID_VIEW_SUMMARY);
    fw::CView* summary = nullptr;
    for (fw::POSITION pos = doc->GetFirstViewPosition(); pos;) {
        fw::CView* v = doc->GetNextView(pos);
        if (std::string(v->GetRuntimeClass()->m_lpszClassName) == "CViewSummary") summary = v;
    }
    ASSERT_NE(summary, nullptr);
    summary->OnCmdMsg(ID_FILE_PRINT, nullptr); // the dialog is answered by the folder
    unsetenv("RVK_PRINT_TO");
    Frame()->AutoPrintAllCharts = 0;
    files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string text = rvk::test::PdfText(files[0]);
    EXPECT_NE(text.find("CIRC Test *** PASSED ***"), std::string::npos) << text;
    EXPECT_NE(text.find("Av E12"), std::string::npos);
}

} // namespace
