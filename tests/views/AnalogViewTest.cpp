// The analog test view in the started program against the emulator: opened and closed while
// an error-rate test runs beside the main test view, its graphs from the document's series and
// from a loaded test file, its chart records, and how its form differs from the main view's.
#include <gtest/gtest.h>

#include <QPushButton>

#include <cstring>

#include "CAnalogAnnun.h"
#include "CAnalogView.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CommandIds.h"
#include "MainViewFixture.h"
#include "MainViewForm.h"
#include "MediaMode.h"
#include "PdfTools.h"
#include "TempFolder.h"
#include "TestEndReceiver.h"
#include "chartkit/QCRTPlot.h"
#include "chartkit/QCResultData.h"
#include "framework/CMDIChildWnd.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;

namespace {

// 40 seconds of audio.
const char* const kAnalogViewDisc = "disc name=\"ANALOG VIEW\" medium=cd-rom\n"
                                    "session\n"
                                    "track audio length=00:40:00\n"
                                    "errors 0 e11=4 e21=1 e31=0 e12=2 e22=0 e32=0\n";

class AnalogViewTest : public MainViewFixture {
protected:
    // The program on the disc, whose errors pass the limits.
    void StartOnTheDisc() {
        StartWith(kAnalogViewDisc);
        Frame()->AlarmLimits.GRADE[0] = 'F';
        doc->SetCircAlarmLimits();
    }

    // ID_SHOW_ANALOG as the toolbar sends it; the view it opened or activated.
    CAnalogView* ShowAnalog() {
        Frame()->OnCmdMsg(ID_SHOW_ANALOG);
        return dynamic_cast<CAnalogView*>(Frame()->AnalogView);
    }
    // The analog view's window closed as its close box closes it.
    void CloseAnalog(CAnalogView* analog) {
        auto* frame = dynamic_cast<fw::CMDIChildWnd*>(analog->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        frame->OnClose();
    }
    std::array<size_t, 7> MainShown() const {
        std::array<size_t, 7> shown{};
        for (int k = 0; k < 7; ++k)
            shown[size_t(k)] = view->GetGraph(k)->m_pPlot->GetShownCount();
        return shown;
    }
    // n points into each analog series, channel c's points c + i / 10.
    void FillAnalogSeries(int n) {
        for (int c = 7; c < 14; ++c) {
            doc->ChannelSeries[c]->Reset();
            for (int i = 0; i < n; ++i)
                doc->ChannelSeries[c]->AppendPoint(float(c) + float(i) / 10);
        }
    }
    // Every graph of the analog view shows its channel's whole series, of so many points.
    void ExpectWholeSeries(CAnalogView* analog, const std::array<size_t, 7>& points) {
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(k);
            CMainGraph* graph = analog->GetGraph(k);
            ASSERT_NE(graph, nullptr);
            EXPECT_EQ(graph->m_channel, 7 + k);
            ASSERT_NE(graph->m_pPlot, nullptr);
            EXPECT_EQ(graph->m_pPlot->GetShownCount(), points[size_t(k)]);
            EXPECT_EQ(doc->ChannelSeries[7 + k]->GetPointCount(), points[size_t(k)]);
        }
    }
};

// Opened while an error-rate test runs, the analog view builds its page before the initial
// update's hint, so the hint's clearing leaves the main view's live graphs as they were; the
// test runs on to its end.
TEST_F(AnalogViewTest, OpenedMidTestTheMainGraphsStay) {
    StartOnTheDisc();
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    ASSERT_TRUE(PumpUntil([&] { return MainShown()[0] >= 5 || doc->TestState != 0x20; }));
    ASSERT_EQ(doc->TestState, 0x20u) << "the test ended before the view opened";
    const std::array<size_t, 7> before = MainShown();

    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    EXPECT_EQ(doc->AnalogPageBuilt, 1u);
    EXPECT_EQ(theApp.MainTestView, view) << "the analog view is no main test view";
    auto* frame = dynamic_cast<fw::CMDIChildWnd*>(analog->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWindowText(), "Drive D: Analog View");
    EXPECT_EQ(view->GetAnnun() != nullptr, true);
    EXPECT_EQ(analog->GetAnnun(), nullptr) << "no grade cell of its own";
    ASSERT_NE(analog->GetAnalogAnnun(), nullptr);
    const std::array<size_t, 7> after = MainShown();
    for (size_t k = 0; k < 7; ++k)
        EXPECT_GE(after[k], before[k]) << "graph " << k << " was cleared";

    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1; }));
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 2u);
    EXPECT_GE(MainShown()[0], 38u) << "the main graphs ran on to the end";
    // Shown again, the same view comes to the front: there is only one.
    EXPECT_EQ(ShowAnalog(), analog);
}

// The worker's end goes to the view initialised last, the analog view; closed before the end,
// the end goes to the main test view and the test still ends graded.
TEST_F(AnalogViewTest, ClosedMidTestTheTestStillEnds) {
    StartOnTheDisc();
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    EXPECT_EQ(doc->EndReceiver->TestDoneView(), analog->GetSafeHwnd());
    EXPECT_EQ(doc->m_pDevice->m_hMainViewWnd, doc->EndReceiver->GetSafeHwnd());
    EXPECT_EQ(doc->m_pDevice->m_hAnalogViewWnd, doc->EndReceiver->GetSafeHwnd());
    fw::WaitAndPumpMessages(500);

    CloseAnalog(analog);
    EXPECT_EQ(Frame()->AnalogView, nullptr);
    EXPECT_EQ(doc->AnalogPageBuilt, 0u);
    EXPECT_EQ(doc->EndReceiver->TestDoneView(), view->GetSafeHwnd());
    EXPECT_EQ(doc->TestState, 0x20u) << "the document and its test stay";

    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1; }));
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 2u);
    EXPECT_FALSE(SerialReceiverRunning());
}

// Graph g's axes go into the chart record 7 + g, in CD and in DVD mode, and the error-rate
// records stay as they were.
TEST_F(AnalogViewTest, SaveGraphAxesWritesTheAnalogRecords) {
    StartOnTheDisc();
    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    for (int mode : {kMediaCd, kMediaDvd}) {
        SCOPED_TRACE(mode);
        const rvk::shell::MainCharts before = Frame()->MainCharts;
        for (int g = 0; g < 7; ++g)
            analog->GetGraph(g)->ApplyTimeScale(35 + g + 10 * mode, 5, 4);
        MediaMode = mode;
        for (int g = 0; g < 7; ++g)
            analog->SaveGraphAxes(g);
        analog->SaveGraphAxes(7); // no such graph
        MediaMode = kMediaCd;
        for (size_t r = 0; r < before.size(); ++r) {
            SCOPED_TRACE(r);
            if (r >= 7 && r <= 13) {
                EXPECT_EQ(Frame()->MainCharts[r].xmax, float(35 + (r - 7) + 10 * mode));
                EXPECT_EQ(Frame()->MainCharts[r].xsmtik, 4);
            } else {
                EXPECT_EQ(Frame()->MainCharts[r], before[r]);
            }
        }
    }
}

// Print All's analog page shows the analog view's axes as they are on screen: the view writes
// them into the chart settings when the page is built, and the page prints after the error page.
TEST_F(AnalogViewTest, PrintAllsAnalogPageTakesTheViewsAxes) {
    StartOnTheDisc();
    FillAnalogSeries(120);
    doc->TestsRun = 4;
    doc->TestOutcomes[kAnalogStatus] = 2;
    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    for (int g = 0; g < 7; ++g)
        analog->GetGraph(g)->ApplyTimeScale(50 + g, 5, 4);
    rvk::test::TempFolder out("rvk-analog-page");
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    Frame()->AutoPrintAllCharts = 1;
    Frame()->PrintAllDone = false;
    Frame()->OnCmdMsg(ID_FILE_PRINT_ALL);
    EXPECT_TRUE(PumpUntil([&] { return Frame()->PrintAllDone; }, 20000));
    unsetenv("RVK_PRINT_TO");
    Frame()->AutoPrintAllCharts = 0;
    EXPECT_EQ(rvk::test::PdfFilesIn(out.Path()).size(), 2u)
        << "the error page, then the analog page";
    for (int r = 7; r <= 13; ++r) {
        EXPECT_EQ(Frame()->MainCharts[size_t(r)].xmax, float(50 + r - 7)) << r;
        EXPECT_EQ(Frame()->MainCharts[size_t(r)].xsmtik, 4) << r;
    }
}

// Closing the analog view clears the frame's AnalogView; the next ID_SHOW_ANALOG makes a new
// one, whose graphs show the document's series whole.
TEST_F(AnalogViewTest, ReopenedItRebuildsItsGraphsFromTheSeries) {
    StartOnTheDisc();
    FillAnalogSeries(120);
    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    ExpectWholeSeries(analog, {120, 120, 120, 120, 120, 120, 120});
    CloseAnalog(analog);
    ASSERT_EQ(Frame()->AnalogView, nullptr);

    FillAnalogSeries(240);
    analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    ExpectWholeSeries(analog, {240, 240, 240, 240, 240, 240, 240});
}

// A test file loaded from disk: the analog view shows its stored series and its analog
// results.
TEST_F(AnalogViewTest, ALoadedTestFileFillsTheAnalogGraphs) {
    StartOnTheDisc();
    FillAnalogSeries(90);
    // The file keeps what "Analog Values" holds.
    std::vector<float> values(kAnalogItems);
    for (int i = 0; i < kAnalogItems; ++i)
        values[size_t(i)] = 0.5f + float(i);
    doc->AnalogValues->SetItemValues(values.data(), kAnalogItems);
    doc->TestsRun |= 2;
    doc->DiscId = "ANALOG FILE";
    const std::string path = Dir() + "/analog.rvk";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(theApp.CloseCurrentTest(false));
    ASSERT_TRUE(theApp.OpenTestFile(path));
    doc = theApp.CurrentDocument;
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->LoadedFromFile);
    ASSERT_EQ(doc->ChannelSeries[7]->GetPointCount(), 90u);
    // What the file holds, not what the annunciator had before.
    doc->AnalogValues->SetItemValues(std::vector<float>(kAnalogItems, 0).data(), kAnalogItems);

    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    // REF, I11, I3 and BETA are stored; FE, TE and JITTER are not.
    ExpectWholeSeries(analog, {90, 90, 90, 90, 0, 0, 0});
    std::vector<float> shown(kAnalogItems);
    doc->AnalogValues->GetItemValues(shown.data(), kAnalogItems);
    for (int i = 0; i < kAnalogItems; ++i)
        EXPECT_FLOAT_EQ(shown[size_t(i)], 0.5f + float(i)) << i;
}

// The analog view's form: the range of the disc without a main test view, no "MID Code",
// "MID Code" and "Verify Errors:" kept without a disc, and the controls refreshed each time.
TEST_F(AnalogViewTest, UpdateDiscInfoDiffersFromTheMainViewsInFourPoints) {
    StartOnTheDisc();
    CAnalogView* analog = ShowAnalog();
    ASSERT_NE(analog, nullptr);
    rvk::views::MainViewForm& form = CRVKMainView::SharedForm();
    view->MsfDisplay = 0;

    // 1. The range: the document's with a main test view, the disc's without.
    doc->StartAt = 1000;
    doc->StopAt = 2000;
    analog->UpdateDiscInfo();
    EXPECT_EQ(form.StartAt, "1000");
    EXPECT_EQ(form.StopAt, "2000");
    theApp.MainTestView = nullptr;
    analog->MsfDisplay = 0;
    analog->UpdateDiscInfo();
    theApp.MainTestView = view;
    EXPECT_EQ(form.StartAt, std::to_string(doc->TrackTable[0][1].Start));
    EXPECT_EQ(form.StopAt, std::to_string(doc->TrackTable[0][kLeadOutEntry].Start));
    EXPECT_EQ(doc->StartAt, 1000u) << "the document's range is not touched";

    // 2. "MID Code" is never written by the analog view; the main view writes it.
    std::memcpy(doc->DiscInfo.MediaId, "MID-7", 6);
    form.MediaId = "kept";
    analog->UpdateDiscInfo();
    EXPECT_EQ(form.MediaId, "kept");
    view->UpdateDiscInfo();
    EXPECT_EQ(form.MediaId, "MID-7");

    // 4. The controls follow every fill: Start, disabled by hand, comes back with the disc.
    auto* start = analog->findChild<QPushButton*>(QString::number(CRVKMainView::IDC_START));
    start->setEnabled(false);
    analog->UpdateDiscInfo();
    EXPECT_TRUE(start->isEnabled());

    // 3. Without a disc twelve strings are emptied; "MID Code" and "Verify Errors:" stay.
    form.VerifyErrors = "PASS";
    form.MediaId = "kept";
    doc->DiscInfo.DiscPresent = 0;
    analog->UpdateDiscInfo();
    EXPECT_FALSE(start->isEnabled()) << "no disc, no automation: no Start";
    rvk::views::MainViewForm expected;
    expected.VerifyErrors = "PASS";
    expected.MediaId = "kept";
    EXPECT_EQ(form, expected);
    view->UpdateDiscInfo();
    EXPECT_EQ(form, rvk::views::MainViewForm{}) << "the main view empties all fourteen";
    doc->DiscInfo.DiscPresent = 1;
}

} // namespace
