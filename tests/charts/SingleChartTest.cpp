// The single chart on a test document: the channels chosen in the selection dialog, the axes
// from and back into their records, the x axis fitted to the disc, and its printout.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include "CDVDDoc.h"
#include "CSingleChartView.h"
#include "CSingleDriveGraph.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "PdfTools.h"
#include "SummaryFixture.h"
#include "TempFolder.h"
#include "ViewHint.h"
#include "chartkit/QCAxis.h"
#include "chartkit/QCAxisLabels.h"
#include "chartkit/QCColorTable.h"

namespace summary_test {
namespace {

using rvk::shell::ChartAxes;

// A record no default holds, told apart by its base.
ChartAxes Record(float base) {
    ChartAxes r;
    r.xmin = base, r.ymin = base - 50, r.xmax = base + 30, r.ymax = base + 60;
    r.xtik = 3, r.ytik = 7, r.xintcpt = base + 1, r.yintcpt = base - 40;
    r.xsmtik = 2, r.ysmtik = 5;
    return r;
}

class SingleChartTest : public SummaryFixture, public testing::Test {
protected:
    void SetUp() override { doc->m_bAutoDelete = false; }
    void TearDown() override { Close(); }

    // A view on the document opened with these channels, as an OK in the dialog leaves it,
    // and built.
    CSingleChartView& Opened(std::initializer_list<int> channels, CRVKDoc* on = nullptr) {
        Close();
        view = std::make_unique<CSingleChartView>();
        viewDoc = on ? on : doc.get();
        viewDoc->AddView(view.get());
        for (int c : channels)
            view->m_flags[size_t(c)] = 1;
        view->m_opened = true;
        view->EnsureBuilt();
        return *view;
    }
    // The view closes: it stores what it stores and leaves the document.
    void Close() {
        if (!view) return;
        view->OnDestroy();
        viewDoc->RemoveView(view.get());
        view.reset();
    }
    // The dialog's boxes set to exactly these channels, then the button.
    static void Choose(QDialog& d, std::initializer_list<int> channels, const char* button) {
        const auto boxes = d.findChildren<QCheckBox*>();
        EXPECT_EQ(boxes.size(), 14);
        for (QCheckBox* b : boxes)
            b->setChecked(false);
        for (int c : channels)
            boxes[c]->setChecked(true);
        d.findChild<QPushButton*>(button)->click();
    }
    CSingleDriveGraph& Graph() { return *view->m_pGraph; }

    DialogDriver driver;
    std::unique_ptr<CSingleChartView> view;
    CRVKDoc* viewDoc = nullptr;
};

// The x axis over the whole disc: a CD's minutes plus two rounded up to five (a damaged count
// held at the last CD sector), a DVD's gigabytes plus 0.1 with two-decimal numbers below 10.
TEST_F(SingleChartTest, TheTimeAxisFitsTheDisc) {
    struct Case {
        uint32_t sectors;
        double max, tick;
        int smallTicks;
    };
    for (const Case& c :
         {Case{3 * 4500, 5, 1, 3}, Case{6 * 4500, 10, 2, 3}, Case{11 * 4500, 15, 5, 4},
          Case{74 * 4500, 80, 10, 4}, Case{0, 5, 1, 3}, Case{0xFFFFFFFFu, 105, 10, 4}}) {
        SCOPED_TRACE(c.sectors);
        doc->DiscInfo.SectorCount = c.sectors;
        Opened({0});
        const rvk::chartkit::QCAxis& x = Graph().GetTimeAxis();
        EXPECT_EQ(x.GetMin(), 0);
        EXPECT_EQ(x.GetMax(), c.max);
        EXPECT_EQ(x.GetTick(), c.tick);
        EXPECT_EQ(x.GetSmallTicks(), c.smallTicks);
        EXPECT_EQ(Graph().m_pTimeLabels->GetFormat(), 0);
        EXPECT_EQ(Graph().GetAxisTitle(rvk::chartkit::QCAxis::kTime), "Minutes");
    }
    // No disc: the record's range stays.
    Close();
    frame.settings.SingleCharts[0] = Record(100);
    doc->DiscInfo.DiscPresent = 0;
    Opened({0});
    EXPECT_EQ(Graph().GetTimeAxis().GetMax(), 130);
}

TEST_F(SingleChartTest, ADvdAxisInGigabytesMarksTheBreakOfExactlyTwoLayers) {
    MediaMode = kMediaDvd;
    auto dvd = std::make_unique<CDVDDoc>();
    dvd->m_bAutoDelete = false;
    dvd->DiscInfo.DiscPresent = 1;
    frame.settings.SingleCharts[14] = Record(10); // y from -40 to 70
    struct Case {
        uint32_t sectors;
        int layerBits;
        int format;
        size_t lines;
    };
    const uint32_t fourPointSeven = uint32_t(4700000000ull / 2048);
    for (const Case& c : {Case{fourPointSeven, 0, 1, 0}, Case{fourPointSeven * 2, 1, 1, 1},
                          Case{fourPointSeven * 2, 2, 1, 0}, Case{fourPointSeven * 2, 3, 1, 0},
                          Case{5120000, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.sectors) + " layers " + std::to_string(c.layerBits));
        dvd->DiscInfo.SectorCount = c.sectors;
        dvd->DvdPhysicalFormat[6] = uint8_t(c.layerBits << 5);
        dvd->Layer0End = fourPointSeven;
        Opened({0}, dvd.get());
        const float max = float(c.sectors) / 512000.0f + 0.1f;
        const rvk::chartkit::QCAxis& x = Graph().GetTimeAxis();
        EXPECT_FLOAT_EQ(float(x.GetMax()), max);
        EXPECT_NEAR(x.GetTick(), max * 0.2, 1e-6);
        EXPECT_EQ(x.GetSmallTicks(), 3);
        EXPECT_EQ(Graph().m_pTimeLabels->GetFormat(), c.format);
        EXPECT_EQ(Graph().GetAxisTitle(rvk::chartkit::QCAxis::kTime), "GigaBytes");
        ASSERT_EQ(Graph().GetVerticalLines().size(), c.lines);
        if (c.lines) {
            const auto& line = Graph().GetVerticalLines()[0];
            EXPECT_DOUBLE_EQ(line.x, fourPointSeven / 512000.0);
            EXPECT_EQ(line.y1, -40);
            EXPECT_EQ(line.y2, 70);
            EXPECT_EQ(line.style, 0);
            EXPECT_EQ(line.width, 2);
        }
        // A second rescale keeps one line.
        view->OnUpdate(nullptr, HINT_RESCALE, nullptr);
        EXPECT_EQ(Graph().GetVerticalLines().size(), c.lines);
    }
    EXPECT_EQ(Graph().GetLegendEntries(), std::vector<QString>{"PIB"});
    Close();
}

// The first chosen channel's record gives the axes; the legend follows channel order with
// the channels' colours; each series holds its channel's points.
TEST_F(SingleChartTest, TheFirstChosenChannelGivesTheAxesAndTheLegendKeepsChannelOrder) {
    frame.settings.SingleCharts[5] = Record(100);
    frame.settings.SingleCharts[7] = Record(200);
    doc->DiscInfo.DiscPresent = 0;
    ASSERT_TRUE(doc->ChannelSeries[5] && doc->ChannelSeries[7]);
    doc->ChannelSeries[5]->AppendPoint(4);
    doc->ChannelSeries[5]->AppendPoint(9);
    doc->ChannelSeries[7]->AppendPoint(55);
    Opened({7, 5});
    EXPECT_EQ(Graph().GetValueAxis().GetMin(), 50);
    EXPECT_EQ(Graph().GetValueAxis().GetMax(), 160);
    EXPECT_EQ(Graph().GetTimeAxis().GetIntercept(), 60); // the x axis at y = yintcpt
    EXPECT_EQ(Graph().GetValueAxis().GetIntercept(), 101);
    EXPECT_EQ(Graph().GetLegendEntries(), (std::vector<QString>{"E22", "REF"}));
    ASSERT_EQ(Graph().GetSeriesCount(), 2u);
    EXPECT_EQ(Graph().GetSeriesColor(1), 6);
    EXPECT_EQ(Graph().GetSeriesColor(2), 8);
    const rvk::chartkit::QCStaticData* e22 = Graph().GetSeriesData(1);
    ASSERT_NE(e22, nullptr);
    EXPECT_EQ(e22->GetPointCount(), 5940u);
    EXPECT_EQ(e22->GetY(1), 9);
    EXPECT_EQ(e22->GetY(2), 0);
    EXPECT_FLOAT_EQ(e22->GetX(60), 1.0f);
    EXPECT_EQ(Graph().GetSeriesData(2)->GetY(0), 55);

    // New points reach the open chart when it is refreshed.
    doc->ChannelSeries[7]->AppendPoint(66);
    const int redraws = Graph().GetSeriesRedraws();
    view->RefreshChart();
    EXPECT_EQ(Graph().GetSeriesData(2)->GetY(1), 66);
    EXPECT_EQ(Graph().GetSeriesRedraws(), redraws + 2);

    Opened({9, 8});
    EXPECT_EQ(Graph().GetLegendEntries(), (std::vector<QString>{"I11", "I3"}));
}

// Close stores the axes on screen into the first channel's record, both intercepts in their
// places, and the next chart of that channel starts with them.
TEST_F(SingleChartTest, AxesAreSavedAtCloseAndReloaded) {
    doc->DiscInfo.DiscPresent = 0;
    frame.settings.SingleCharts[10] = Record(-20);
    Opened({10, 12});
    Graph().SetScales(-5, -30, 45, 25);
    Graph().SetIntercepts(2.5, -12.5);
    Graph().GetTimeAxis().SetTick(5);
    Graph().GetValueAxis().SetSmallTicks(4);
    Close();
    const ChartAxes& r = frame.settings.SingleCharts[10];
    EXPECT_EQ(r.xmin, -5);
    EXPECT_EQ(r.xmax, 45);
    EXPECT_EQ(r.ymin, -30);
    EXPECT_EQ(r.ymax, 25);
    EXPECT_EQ(r.xtik, 5);
    EXPECT_EQ(r.ysmtik, 4);
    EXPECT_EQ(r.xintcpt, 2.5);
    EXPECT_EQ(r.yintcpt, -12.5);
    EXPECT_EQ(frame.settings.SingleCharts[12], ChartAxes{}); // TE's record untouched
    EXPECT_EQ(frame.settings.ChartChannels[10], 1);
    EXPECT_EQ(frame.settings.ChartChannels[12], 1);
    EXPECT_EQ(frame.settings.ChartChannels[0], 0);

    Opened({10});
    EXPECT_EQ(Graph().GetTimeAxis().GetMin(), -5);
    EXPECT_EQ(Graph().GetValueAxis().GetMax(), 25);
    EXPECT_EQ(Graph().GetValueAxis().GetIntercept(), 2.5);
    EXPECT_EQ(Graph().GetTimeAxis().GetIntercept(), -12.5);
}

// "&Chart..." on the open chart: a new choice rebuilds it on its first channel's record, the
// old one keeps the axes on screen; every box cleared leaves the chart as it is, and that
// empty choice is what goes back at close, the axes still into the first channel's record.
TEST_F(SingleChartTest, ANewChoiceRebuildsAndAnEmptyOneLeavesTheChart) {
    doc->DiscInfo.SectorCount = 74 * 4500; // rescaled to 80 minutes
    frame.settings.SingleCharts[5] = Record(100);
    frame.settings.SingleCharts[2] = Record(300);
    Opened({5, 7});
    driver.WhenShown("CSelectPlotsCD", [](QDialog& d) {
        EXPECT_TRUE(d.findChildren<QCheckBox*>()[5]->isChecked());
        EXPECT_TRUE(d.findChildren<QCheckBox*>()[7]->isChecked());
        Choose(d, {2}, "OK");
    });
    view->OnCmdMsg(ID_CHART, nullptr);
    EXPECT_EQ(frame.settings.SingleCharts[5].xmax, 80);
    EXPECT_EQ(Graph().GetValueAxis().GetMin(), 250);
    EXPECT_EQ(Graph().GetLegendEntries(), std::vector<QString>{"E21"});

    CSingleDriveGraph* before = view->m_pGraph;
    driver.WhenShown("CSelectPlotsCD", [](QDialog& d) { Choose(d, {}, "OK"); });
    view->OnCmdMsg(ID_CHART, nullptr);
    EXPECT_EQ(view->m_pGraph, before);
    EXPECT_EQ(Graph().GetSeriesCount(), 1u);
    Graph().GetValueAxis().SetRange(1, 2);
    Close();
    EXPECT_EQ(frame.settings.SingleCharts[2].ymax, 2);
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(frame.settings.ChartChannels[size_t(c)], 0) << c;
}

// The opening: the dialog starts from ChartChannels, the chart waits for the opening to
// return; Cancel, or OK with nothing checked, builds and stores nothing.
TEST_F(SingleChartTest, TheOpeningAsksFirstAndACancelledOneStoresNothing) {
    frame.settings.ChartChannels = {};
    frame.settings.ChartChannels[3] = 1;
    const auto records = frame.settings.SingleCharts;
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "nothing checked");
        auto v = std::make_unique<CSingleChartView>();
        doc->AddView(v.get());
        v->resize(300, 200);
        driver.WhenShown("CSelectPlotsCD", [&](QDialog& d) {
            EXPECT_TRUE(d.findChildren<QCheckBox*>()[3]->isChecked());
            v->grab(); // a painting while the dialog asks
            EXPECT_EQ(v->GetGraphCount(), 0u);
            Choose(d, cancel ? std::initializer_list<int>{0} : std::initializer_list<int>{},
                   cancel ? "Cancel" : "OK");
        });
        v->OnInitialUpdate();
        v->grab(); // the painting before the posted close
        QCoreApplication::processEvents();
        EXPECT_EQ(v->GetGraphCount(), 0u);
        v->OnDestroy();
        doc->RemoveView(v.get());
        EXPECT_EQ(frame.settings.SingleCharts, records);
        EXPECT_EQ(frame.settings.ChartChannels[3], 1);
        EXPECT_EQ(frame.settings.ChartChannels[0], 0);
    }

    // Chosen: built once the opening has returned, not inside the dialog.
    auto v = std::make_unique<CSingleChartView>();
    doc->AddView(v.get());
    v->resize(300, 200);
    driver.WhenShown("CSelectPlotsCD", [&](QDialog& d) {
        v->grab();
        EXPECT_EQ(v->GetGraphCount(), 0u);
        Choose(d, {3, 6}, "OK");
    });
    v->OnInitialUpdate();
    EXPECT_EQ(v->GetGraphCount(), 0u);
    QCoreApplication::processEvents();
    ASSERT_EQ(v->GetGraphCount(), 1u);
    EXPECT_EQ(v->m_pGraph->GetLegendEntries(), (std::vector<QString>{"E31", "E32"}));
    v->OnDestroy();
    doc->RemoveView(v.get());
    EXPECT_EQ(frame.settings.ChartChannels[6], 1);
}

// The DVD document asks with the DVD dialog.
TEST_F(SingleChartTest, ADvdDocumentAsksWithTheDvdDialog) {
    MediaMode = kMediaDvd;
    auto dvd = std::make_unique<CDVDDoc>();
    dvd->m_bAutoDelete = false;
    auto v = std::make_unique<CSingleChartView>();
    dvd->AddView(v.get());
    auto shown = driver.WhenShown("CSelectPlotsDVD", [](QDialog& d) {
        const auto boxes = d.findChildren<QCheckBox*>();
        EXPECT_EQ(boxes[0]->text(), "PI Bytes");
        EXPECT_EQ(boxes[0]->objectName(), "1110");
        EXPECT_EQ(boxes[8]->text(), "I14");
        EXPECT_EQ(d.windowTitle(), "Select Error Plots");
        Choose(d, {1}, "OK");
    });
    v->OnInitialUpdate();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(v->m_opened);
    v->OnDestroy();
    dvd->RemoveView(v.get());
}

// The chart on screen: known series drawn at 800 x 600 pixels and reduced to 40 x 30 cells,
// each marked with the series colours found in it, against cells worked out from the plot
// area's fractions and the axis ranges of the record (no rescale: no disc). The values keep
// every level, end and step away from cell borders, so each cell has one right answer.
TEST_F(SingleChartTest, TheChartShowsItsSeriesWhereTheFractionsAndRangesPutThem) {
    constexpr int kWidth = 800, kHeight = 600, kCols = 40, kRows = 30;
    ChartAxes r;
    r.xmin = -10, r.xmax = 112, r.ymin = -20, r.ymax = 100;
    r.xtik = 20, r.ytik = 20, r.xsmtik = 1, r.ysmtik = 1;
    r.xintcpt = -10, r.yintcpt = -20; // the axes on the plot's left and bottom edges
    frame.settings.SingleCharts[5] = r;
    doc->DiscInfo.DiscPresent = 0;
    // E22 steps down from 30 to 10 at 40 minutes; REF stays at 60. One point a second.
    constexpr int kStep = 2400;
    for (int i = 0; i < 5940; ++i) {
        doc->ChannelSeries[5]->AppendPoint(i < kStep ? 30 : 10);
        doc->ChannelSeries[7]->AppendPoint(60);
    }
    Opened({5, 7});
    view->resize(kWidth, kHeight);
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));

    // What the image shows: per cell, 'E' E22's colour, 'R' REF's, 'k' the axes' black, '*'
    // more than one, '.' none.
    const QRgb e22 = rvk::chartkit::QCColor(6).rgb(), ref = rvk::chartkit::QCColor(8).rgb();
    const QRgb black = rvk::chartkit::QCColor(0).rgb();
    std::vector<std::string> seen(kRows, std::string(kCols, '.'));
    auto mark = [](char& cell, char ink) { cell = cell == '.' || cell == ink ? ink : '*'; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000;
            char& cell = seen[size_t(y * kRows / kHeight)][size_t(x * kCols / kWidth)];
            if (p == e22) mark(cell, 'E');
            if (p == ref) mark(cell, 'R');
            if (p == black) mark(cell, 'k');
        }

    // What the chart should show: the plot area (0.12, 0.15, 0.95, 0.85) of the window, the
    // record's ranges across it; the paths sampled finely and marked in their cells. Cells the
    // legend box (0.84, 0.15, 0.95, 0.55) or its frame touches are left out ('?'): the legend
    // lies on top.
    const double left = 0.12 * kWidth, right = 0.95 * kWidth;
    const double top = 0.15 * kHeight, bottom = 0.85 * kHeight;
    auto px = [&](double x) { return left + (x - r.xmin) / (r.xmax - r.xmin) * (right - left); };
    auto py = [&](double y) { return bottom - (y - r.ymin) / (r.ymax - r.ymin) * (bottom - top); };
    std::vector<std::string> model(kRows, std::string(kCols, '.'));
    auto path = [&](double x1, double y1, double x2, double y2, char ink) {
        for (int k = 0; k <= 10000; ++k) {
            const double x = px(x1 + (x2 - x1) * k / 10000), y = py(y1 + (y2 - y1) * k / 10000);
            mark(model[size_t(y * kRows / kHeight)][size_t(x * kCols / kWidth)], ink);
        }
    };
    const double last = 5939 / 60.0, step = kStep / 60.0;
    path(0, 30, step, 30, 'E');
    path(step, 30, step, 10, 'E');
    path(step, 10, last, 10, 'E');
    path(0, 60, last, 60, 'R');
    // The axes on the plot's left and bottom edges; outside the plot their ticks, numbers and
    // title are not modelled, nor the plot's right edge, which falls on a cell border.
    const int leftCol = int(left) * kCols / kWidth, rightCol = int(right) * kCols / kWidth;
    const int topRow = int(top) * kRows / kHeight, bottomRow = int(bottom) * kRows / kHeight;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            char& want = model[size_t(row)][size_t(col)];
            const bool across =
                col > leftCol && col<rightCol, down = row> topRow && row < bottomRow;
            if (across && down) continue;
            if ((col == leftCol && row >= topRow && row <= bottomRow) ||
                (row == bottomRow && col >= leftCol && col < rightCol))
                want = 'k';
            else if (!(across && row == topRow) && !(down && col == rightCol))
                want = '?';
        }
    const QRectF legend(0.84 * kWidth, 0.15 * kHeight, 0.11 * kWidth, 0.40 * kHeight);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const QRectF cell(col * kWidth / kCols, row * kHeight / kRows, kWidth / kCols,
                              kHeight / kRows);
            if (cell.intersects(legend.adjusted(-1, -1, 1, 1)))
                model[size_t(row)][size_t(col)] = '?';
        }

    std::string shown, expected;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col)
            if (model[size_t(row)][size_t(col)] == '?') seen[size_t(row)][size_t(col)] = '?';
        shown += seen[size_t(row)] + "\n";
        expected += model[size_t(row)] + "\n";
    }
    EXPECT_EQ(shown, expected);
    // The legend's samples in the series' colours inside its box, E22's above REF's.
    int e22At = kHeight, refAt = kHeight;
    for (int y = int(legend.top()); y < int(legend.bottom()); ++y)
        for (int x = int(legend.left()); x < int(legend.right()); ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000;
            if (p == e22) e22At = std::min(e22At, y);
            if (p == ref) refAt = std::min(refAt, y);
        }
    EXPECT_LT(e22At, refAt);
    EXPECT_LT(refAt, kHeight);
}

class SingleChartPrintTest : public SingleChartTest {};

TEST_F(SingleChartPrintTest, FilePrintPutsTheChartWithItsLegendOnPaper) {
    rvk::test::TempFolder out("rvk-single-chart");
    doc->DiscInfo.SectorCount = 74 * 4500;
    Opened({5, 7});
    setenv("RVK_PRINT_TO", out.Path().c_str(), 1);
    view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    unsetenv("RVK_PRINT_TO");
    const auto files = rvk::test::PdfFilesIn(out.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(rvk::test::ReadPdfInfo(files[0]).pages, 1);
    const std::string text = rvk::test::PdfText(files[0]);
    for (const char* word : {"Minutes", "E22", "REF", "80"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    EXPECT_LT(text.find("E22"), text.find("REF"));
}

} // namespace
} // namespace summary_test
