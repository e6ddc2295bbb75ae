#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CMainGraph.h"
#include "GraphScale.h"
#include "ViewGraphFixture.h"

namespace rvk::views::test {
namespace {

using rvk::chartkit::QCAxis;
using rvk::chartkit::QCPlotMap;
using rvk::shell::ChartAxes;

constexpr rvk::chartkit::QCRect kWhole{0, 0, 1, 1};

// Every record told apart by its value range: record i runs from -i to 100 + i.
void NumberRecords(rvk::shell::MainFrameSettings& settings) {
    for (std::size_t i = 0; i < settings.MainCharts.size(); ++i) {
        ChartAxes& c = settings.MainCharts[i];
        c.xmin = 0;
        c.xmax = 80;
        c.xtik = 10;
        c.xsmtik = 4;
        c.ymin = -static_cast<float>(i);
        c.ymax = 100 + static_cast<float>(i);
        c.ytik = 20;
        c.ysmtik = 4;
    }
}

struct ChannelCase {
    int mode;
    int channel;
    const char* title;
    int color;
    std::size_t record;
};

TEST(MainGraph, EachChannelTakesItsTitleColourRecordAndSeries) {
    const ChannelCase cases[] = {
        {kMediaCd, 0, "BLER", 1, 0},         {kMediaCd, 1, "E11", 2, 1},
        {kMediaCd, 2, "E21", 3, 2},          {kMediaCd, 3, "E31", 4, 3},
        {kMediaCd, 4, "E12", 5, 4},          {kMediaCd, 5, "E22", 6, 5},
        {kMediaCd, 6, "E32", 12, 6},         {kMediaCd, 7, "Reflectivity (%)", 8, 7},
        {kMediaCd, 8, "I11/Itop", 9, 8},     {kMediaCd, 9, "I3/Itop", 10, 9},
        {kMediaCd, 10, "Beta (%)", 11, 10},  {kMediaCd, 11, "Focus", 12, 11},
        {kMediaCd, 12, "Tracking", 13, 12},  {kMediaCd, 13, "Jitter (nS)", 6, 13},
        {kMediaDvd, 0, "PI Bytes", 1, 14},   {kMediaDvd, 1, "PIE", 2, 15},
        {kMediaDvd, 2, "PIF", 3, 16},        {kMediaDvd, 3, "PO Bytes", 4, 17},
        {kMediaDvd, 4, "POE", 5, 18},        {kMediaDvd, 5, "POF", 6, 19},
        {kMediaDvd, 6, "UNCR", 12, 20},      {kMediaDvd, 7, "Reflectivity (%)", 8, 21},
        {kMediaDvd, 8, "Modulation", 9, 22}, {kMediaDvd, 9, "Resolution", 10, 23},
        {kMediaDvd, 10, "Beta (%)", 11, 24}, {kMediaDvd, 11, "Focus", 12, 25},
        {kMediaDvd, 12, "Tracking", 13, 26}, {kMediaDvd, 13, "Jitter (%)", 6, 27},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode == kMediaCd ? "CD " : "DVD ") + std::to_string(c.channel));
        GraphPage p(c.mode);
        NumberRecords(p.frame.settings);
        CMainGraph* g = p.Add<CMainGraph>(kWhole, c.channel);
        ASSERT_EQ(g->GetTitleCount(), 1u);
        EXPECT_EQ(g->GetTitle(0).toStdString(), c.title);
        EXPECT_EQ(g->m_colorNumber, c.color);
        ASSERT_NE(g->m_pValueAxis, nullptr);
        ASSERT_NE(g->m_pTimeAxis, nullptr);
        EXPECT_EQ(g->m_pValueAxis->GetMax(), 100.0 + static_cast<double>(c.record));
        EXPECT_EQ(g->m_pValueAxis->GetMin(), -static_cast<double>(c.record));
        EXPECT_EQ(g->m_pTimeAxis->GetTick(), 10.0);
        EXPECT_EQ(g->m_pValueAxis->GetSmallTicks(), 4);
        // The intensity ratios are labelled with two decimals.
        ASSERT_NE(g->m_pValueLabels, nullptr);
        ASSERT_NE(g->m_pTimeLabels, nullptr);
        const bool ratio = c.channel == 8 || c.channel == 9;
        EXPECT_EQ(g->m_pValueLabels->GetFormat(), ratio ? 1 : 0);
        EXPECT_EQ(&g->m_pTimeLabels->GetAxis(), g->m_pTimeAxis);
        ASSERT_NE(g->m_pPlot, nullptr);
        EXPECT_EQ(&g->m_pPlot->GetSeries(), p.doc->ChannelSeries[c.channel].get());
        EXPECT_DOUBLE_EQ(g->m_pPlot->GetXStep(), c.mode == kMediaCd ? 1.0 / 60 : 0.0005);
        // Only Beta's time axis leaves 0.
        EXPECT_EQ(g->m_pTimeAxis->GetIntercept(), c.channel == 10 ? -double(c.record) : 0.0);
        EXPECT_EQ(g->m_pValueAxis->GetIntercept(), 0.0);
    }
}

// A channel outside the table has neither title nor plot and draws; only a channel past it in
// CD mode has a record (the DVD ones follow the CD ones).
TEST(MainGraph, ChannelOutsideTheTableHasNoTitleAndNoPlot) {
    struct Case {
        int mode, channel;
        double ymax;
    };
    for (const Case& c : {Case{kMediaCd, 14, 114}, Case{kMediaDvd, 14, 0}, Case{kMediaCd, -1, 0},
                          Case{kMediaDvd, -1, 0}, Case{kMediaDvd, 1000, 0}}) {
        SCOPED_TRACE(c.channel);
        GraphPage p(c.mode);
        NumberRecords(p.frame.settings);
        CMainGraph* g = p.Add<CMainGraph>(kWhole, c.channel);
        EXPECT_EQ(g->GetTitleCount(), 0u);
        EXPECT_EQ(g->m_pPlot, nullptr);
        EXPECT_EQ(g->GetPlotCount(), 0u);
        EXPECT_EQ(g->m_colorNumber, 0);
        EXPECT_EQ(g->m_pValueAxis->GetMax(), c.ymax);
        p.d.Render();
    }
}

// Without a main frame a graph takes the records of a new profile.
TEST(MainGraph, WithoutAMainFrameTheDefaultRecordsApply) {
    GraphPage p;
    p.frame.frame = false;
    const auto& defaults = rvk::shell::MainFrameSettings::DefaultMainCharts();
    CMainGraph* e32 = p.Add<CMainGraph>(kWhole, 6);
    CMainGraph* beta = p.Add<CMainGraph>(kWhole, 10);
    EXPECT_EQ(e32->m_pValueAxis->GetMax(), defaults[rvk::shell::ChartE32].ymax);
    EXPECT_EQ(e32->m_pValueAxis->GetMax(), 20.0);
    EXPECT_EQ(beta->m_pValueAxis->GetMin(), -10.0);
    EXPECT_EQ(beta->m_pTimeAxis->GetIntercept(), -10.0);
}

bool BlackNear(const rvk::chartkit::test::DrawnPage& d, double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
        if (d.Is(x, std::round(y) + dy, 0)) return true;
    return false;
}

// Beta runs from -10 to 20: its time axis lies along the bottom of the plot. Another channel
// on the same range draws it through 0.
TEST(MainGraph, BetaDrawsItsTimeAxisAtTheBottom) {
    GraphPage p;
    for (std::size_t i : {rvk::shell::ChartREF, rvk::shell::ChartBETA}) {
        ChartAxes& c = p.frame.settings.MainCharts[i];
        c = ChartAxes{};
        c.xmax = 80;
        c.xtik = 10;
        c.ymin = -10;
        c.ymax = 20;
        c.ytik = 5;
    }
    CMainGraph* beta = p.Add<CMainGraph>({0, 0, 0.5, 1}, 10);
    CMainGraph* ref = p.Add<CMainGraph>({0.5, 0, 1, 1}, 7);
    p.d.Render();

    const QCPlotMap bm = p.d.Map(*beta);
    EXPECT_DOUBLE_EQ(beta->m_pTimeAxis->LinePosition(bm), bm.Y(-10));
    EXPECT_DOUBLE_EQ(bm.Y(-10), bm.plot.bottom());
    // Between two ticks, clear of the trace (the series is empty).
    const double x = bm.X(15);
    EXPECT_TRUE(BlackNear(p.d, x, bm.plot.bottom()));
    EXPECT_FALSE(BlackNear(p.d, x, bm.Y(0)));

    const QCPlotMap rm = p.d.Map(*ref);
    EXPECT_DOUBLE_EQ(ref->m_pTimeAxis->LinePosition(rm), rm.Y(0));
    EXPECT_TRUE(BlackNear(p.d, rm.X(15), rm.Y(0)));
    EXPECT_FALSE(BlackNear(p.d, rm.X(15), rm.plot.bottom()));
}

// A graph opened during a test shows the points taken before it, and the ones after.
TEST(MainGraph, GraphMadeAfterPointsWereAppendedShowsThemAll) {
    GraphPage p;
    p.frame.frame = false; // BLER: 0..80 minutes, 0..100
    auto& series = *p.doc->ChannelSeries[0];
    for (int i = 0; i < 120; ++i)
        series.AppendPoint(50);
    CMainGraph* g = p.Add<CMainGraph>(kWhole, 0);
    ASSERT_NE(g->m_pPlot, nullptr);
    EXPECT_EQ(g->m_pPlot->GetShownCount(), 120u);
    for (int i = 0; i < 60; ++i)
        series.AppendPoint(80);
    EXPECT_EQ(g->m_pPlot->GetShownCount(), 180u);
    p.d.Render();
    const QCPlotMap m = p.d.Map(*g);
    // Point i lies at i/60 minutes.
    EXPECT_TRUE(p.d.Is(m.X(10.0 / 60), m.Y(50), 1));
    EXPECT_TRUE(p.d.Is(m.X(110.0 / 60), m.Y(50), 1));
    EXPECT_TRUE(p.d.Is(m.X(170.0 / 60), m.Y(80), 1));
    EXPECT_FALSE(p.d.Is(m.X(10.0 / 60), m.Y(80), 1));
    // Emptying the graph leaves the document's series whole.
    g->ClearPlots();
    EXPECT_EQ(g->m_pPlot->GetShownCount(), 0u);
    EXPECT_EQ(series.GetPointCount(), 180u);
}

// The view rescales the time axis for the disc and saves the axes back into the settings:
// what it saves is what the graph shows, and the record's intercepts stay.
TEST(MainGraph, TimeScaleAppliedReadsBackIntoTheRecord) {
    GraphPage p;
    ChartAxes& stored = p.frame.settings.MainCharts[rvk::shell::ChartE22];
    stored = ChartAxes{0, -5, 80, 50, 10, 5, 3, 7, 4, 2};
    CMainGraph* g = p.Add<CMainGraph>(kWhole, 5);
    const int drawnBefore = p.d.page.invalidations;

    const TimeAxisScale scale = TimeAxisForSectors(10 * 60 * 75); // ten minutes: 0..15
    g->ApplyTimeScale(scale.Max, scale.Tick, scale.SmallTicks);
    EXPECT_GT(p.d.page.invalidations, drawnBefore);
    EXPECT_EQ(g->m_pTimeAxis->MajorTickCount(), 4); // 0, 5, 10, 15

    ChartAxes saved = stored;
    g->ReadAxes(saved);
    EXPECT_EQ(saved, (ChartAxes{0, -5, 15, 50, 5, 5, 3, 7, 4, 2}));

    // A graph built on the saved record shows the same axes.
    stored = saved;
    CMainGraph* again = p.Add<CMainGraph>(kWhole, 5);
    ChartAxes reread{};
    again->ReadAxes(reread);
    reread.xintcpt = saved.xintcpt;
    reread.yintcpt = saved.yintcpt;
    EXPECT_EQ(reread, saved);
}

} // namespace
} // namespace rvk::views::test
