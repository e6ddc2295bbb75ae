/*
 * Sets charts up, draws them into an image and compares single pixels with colour numbers, so what
 * is tested is what reaches the page. In most drawing tests a lambda given to Add configures the
 * window, Render draws it, Map turns axis values into pixel positions and Is compares the pixel
 * there with a colour number. Colour 15 is the plot background, so finding it means nothing was
 * drawn at that spot. The graphs read their series again at a later Render, which is why the data
 * is declared before the page and outlives it. The last two tests turn to when a page builds and
 * where it places its windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ChartDrawFixture.h"
#include "chartkit/QCDynData.h"
#include "chartkit/QCPageFormView.h"
#include "chartkit/QCStaticData.h"

namespace rvk::chartkit::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Must differ from the background number 15, or a drawn and an empty pixel could not be told
// apart.
constexpr int kTrace = 3;

// A whole-window plot area on 0..100 x 0..100, one point per x unit.
void PlainPlot(QCRTGraphWnd& g, const QCDynData& series) {
    g.SetPlotArea(0, 0, 1, 1, 15);
    // The order is x min, y min, x max, y max, not one pair per axis.
    g.SetScales(0, 0, 100, 100);
    g.SetColor(kTrace);
    g.AddRealTimePlot(series, 1.0);
}

// Appends to what the series already holds, so calls can be chained into steps: 50 points of 20
// followed by 50 of 80 put the step at x = 50.
void Fill(QCDynData& series, std::size_t n, float value) {
    for (std::size_t i = 0; i < n; ++i)
        series.AppendPoint(value);
}

TEST(QCGraphWndDraw, PlotLineLiesAtTheSeriesValuesInTheTraceColour) {
    QCDynData series("BLER", "BLER", 100);
    Fill(series, 50, 20.0f);
    Fill(series, 50, 80.0f);
    DrawnPage d;
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) { PlainPlot(w, series); });
    d.Render();
    const QCPlotMap m = d.Map(*g);
    // At x 25 the value is 20 and at x 75 it is 80. The two checks after these swap the heights,
    // so a trace drawn at both heights would fail.
    EXPECT_TRUE(d.Is(m.X(25), m.Y(20), kTrace));
    EXPECT_TRUE(d.Is(m.X(75), m.Y(80), kTrace));
    EXPECT_TRUE(d.Is(m.X(25), m.Y(80), 15));
    EXPECT_TRUE(d.Is(m.X(75), m.Y(20), 15));
    // Past the last point nothing is drawn.
    series.Reset();
    // Thirty points end at x = 29: x 25 is on the line, and x 45 is past it although the earlier
    // run had a point there.
    Fill(series, 30, 20.0f);
    d.Render();
    EXPECT_TRUE(d.Is(m.X(25), m.Y(20), kTrace));
    EXPECT_TRUE(d.Is(m.X(45), m.Y(20), 15));
}

// A static set over a shared x array and the caller's y buffer: refilling the buffer shows at
// the next drawing; a point with no x breaks the line.
TEST(QCGraphWndDraw, StaticPlotDrawsTheCallersArraysAsTheyAreNow) {
    std::vector<float> x(100), y(100, 30.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(i);
    // Points 60 to 69 lose their x. The pixel at x 65 is in the middle of that gap and would be
    // coloured if the line were joined from 59 to 70.
    for (std::size_t i = 60; i < 70; ++i)
        x[i] = std::numeric_limits<float>::quiet_NaN();
    QCStaticData data("E12", x, y);
    DrawnPage d;
    QCStaticPlot* plot = nullptr;
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
        w.SetPlotArea(0, 0, 1, 1, 15);
        w.SetScales(0, 0, 100, 100);
        w.SetColor(kTrace);
        // The pointer is kept because RemoveStaticPlot takes it to tell which set to remove.
        plot = w.AddStaticPlot(data);
    });
    d.Render();
    const QCPlotMap m = d.Map(*g);
    EXPECT_TRUE(d.Is(m.X(30), m.Y(30), kTrace));
    EXPECT_TRUE(d.Is(m.X(65), m.Y(30), 15));
    // Changes the elements in place with no call on the set or the graph, so the next Render alone
    // has to pick up the new values.
    std::fill(y.begin(), y.end(), 70.0f);
    d.Render();
    EXPECT_TRUE(d.Is(m.X(30), m.Y(70), kTrace));
    // The old height is background again: a drawing replaces the one before it instead of adding
    // to it.
    EXPECT_TRUE(d.Is(m.X(30), m.Y(30), 15));
    g->RemoveStaticPlot(plot);
    d.Render();
    EXPECT_TRUE(d.Is(m.X(30), m.Y(70), 15));
}

// Series by handle in their colour numbers, a recoloured one drawn in its new colour; a
// vertical line from y1 to y2 at its x; the page knows a window until it is removed.
TEST(QCGraphWndDraw, SeriesByHandleAndAVerticalLine) {
    std::vector<float> x(100), low(100, 20.0f), high(100, 80.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(i);
    QCStaticData a("A", x, low), b("B", x, high);
    DrawnPage d;
    int first = 0, second = 0;
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
        w.SetPlotArea(0, 0, 1, 1, 15);
        w.SetScales(0, 0, 100, 100);
        // The colour applies to what is added next, so the two series and the line take 3, 5 and 1
        // from the calls just before them.
        w.SetColor(kTrace);
        first = w.AddSeries(a);
        w.SetColor(5);
        second = w.AddSeries(b);
        w.SetColor(1);
        // The arguments are x, y1, y2, style and width. The line covers y 40 to 60, so y 50 is on
        // it and y 30 is below it.
        w.AddVerticalLine(50, 40, 60, 0, 2);
    });
    // Handles count from 1 in the order of adding; a handle that was not given out reads as colour
    // -1.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(g->GetSeriesColor(2), 5);
    EXPECT_EQ(g->GetSeriesColor(3), -1);
    d.Render();
    const QCPlotMap m = d.Map(*g);
    EXPECT_TRUE(d.Is(m.X(30), m.Y(20), kTrace));
    EXPECT_TRUE(d.Is(m.X(30), m.Y(80), 5));
    EXPECT_TRUE(d.Is(m.X(50), m.Y(50), 1));
    EXPECT_TRUE(d.Is(m.X(50), m.Y(30), 15));
    g->SetSeriesColor(first, 13);
    g->RedrawSeries(first);
    // The recolouring and the redraw request together count as one redraw.
    EXPECT_EQ(g->GetSeriesRedraws(), 1);
    d.Render();
    EXPECT_TRUE(d.Is(m.X(30), m.Y(20), 13));
    EXPECT_TRUE(d.page.HasGraph(g));
    // After the removal g is passed on as a value to look up and is not dereferenced here.
    d.page.RemoveGraph(g);
    EXPECT_FALSE(d.page.HasGraph(g));
}

// The shown count is the series' point count less the graph's start index, and ClearPlots moves
// that start to the current end. Traced: 50 points give start 0 and count 50, clearing gives 50
// and 0, 20 more points give a count of 20, and showing the whole series gives 70.
TEST(QCGraphWndDraw, GraphIsAViewOnTheSeriesFromItsStartIndex) {
    QCDynData series("E11", "E11", 200);
    Fill(series, 50, 80.0f);
    DrawnPage d;
    // Opened after the points arrived: shows the whole run.
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) { PlainPlot(w, series); });
    QCRTPlot* plot = g->GetPlot(0);
    EXPECT_EQ(plot->GetStartIndex(), 0u);
    EXPECT_EQ(plot->GetShownCount(), 50u);

    g->ClearPlots();
    EXPECT_EQ(series.GetPointCount(), 50u) << "emptying a graph never touches the series";
    EXPECT_EQ(plot->GetStartIndex(), 50u);
    EXPECT_EQ(plot->GetShownCount(), 0u);
    d.Render();
    const QCPlotMap m = d.Map(*g);
    EXPECT_TRUE(d.Is(m.X(10), m.Y(80), 15));

    // New points draw from the graph's own origin.
    Fill(series, 20, 40.0f);
    EXPECT_EQ(plot->GetShownCount(), 20u);
    d.Render();
    // Series index 50 is now drawn at x 0, so the 20 new points cover x 0 to 19. Drawn at their
    // series indexes they would lie at 50 to 69 and miss this pixel.
    EXPECT_TRUE(d.Is(m.X(10), m.Y(40), kTrace));
    EXPECT_TRUE(d.Is(m.X(60), m.Y(80), 15));

    // A graph opened now still shows everything; so does the first when asked.
    BuiltGraph* later = d.Add([&](QCRTGraphWnd& w) { PlainPlot(w, series); });
    EXPECT_EQ(later->GetPlot(0)->GetShownCount(), 70u);
    plot->ShowWholeSeries();
    EXPECT_EQ(plot->GetShownCount(), 70u);

    // A series reset below the start shows the new run from its first point.
    g->ClearPlots();
    // The clear just before left the start at 70, beyond the five points that follow. The start
    // has to fall back to 0, since 5 - 70 in unsigned arithmetic would wrap to a huge count.
    series.Reset();
    Fill(series, 5, 1.0f);
    EXPECT_EQ(plot->GetStartIndex(), 0u);
    EXPECT_EQ(plot->GetShownCount(), 5u);
}

// A series far longer than the plot is wide draws as every point drawn one by one would:
// its one-point spikes up and down stay, and so does the line between them.
TEST(QCGraphWndDraw, ALongSeriesDrawsAsItsEveryPoint) {
    constexpr std::size_t kPoints = 20000;
    QCDynData series("BLER", "BLER", kPoints);
    // The remainder keeps ordinary values between 40 and 60: i = 1 gives 40 + 16 = 56 and i = 2
    // gives 40 + 11 = 51. Points 7001 and 13003 alone leave that band, so thinning that skipped
    // one of them would lose its spike.
    for (std::size_t i = 0; i < kPoints; ++i)
        series.AppendPoint(i == 7001 ? 95.0f : i == 13003 ? 2.0f : float(40 + (i * 37) % 21));
    DrawnPage d;
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
        w.SetPlotArea(0, 0, 1, 1, 15);
        w.SetScales(0, 0, double(kPoints), 100);
        w.SetColor(kTrace);
        w.AddRealTimePlot(series, 1.0);
    });
    d.Render();
    // The same points as one plain line through every one of them.
    QImage plain(d.image.size(), d.image.format());
    plain.fill(QCColor(15));
    {
        // The enclosing braces end the painter before the pixels of its image are read.
        QPainter p(&plain);
        // Width 0 is a cosmetic pen in Qt: one device pixel wide whatever the transform.
        p.setPen(QPen(QCColor(kTrace), 0));
        const QCPlotMap m = d.Map(*g);
        QPolygonF line;
        for (std::size_t i = 0; i < kPoints; ++i)
            line.append(QPointF(m.X(double(i)), m.Y(series.Data()[i])));
        p.drawPolyline(line);
    }
    // The first counts trace pixels of the reference line, the second the pixels where just one of
    // the two images has the trace colour.
    int traced = 0, differ = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const bool a = plain.pixel(x, y) == QCColor(kTrace).rgb();
            const bool b = d.image.pixel(x, y) == QCColor(kTrace).rgb();
            traced += a;
            differ += a != b;
        }
    // Without this lower bound two images with no trace at all would agree perfectly and pass.
    EXPECT_GT(traced, 1000);
    // One pixel in a hundred may differ, by integer division: 5000 traced pixels allow 50.
    EXPECT_LE(differ, traced / 100) << differ << " of " << traced;
    const QCPlotMap m = d.Map(*g);
    // The spikes are checked by themselves because a lost one could hide within the one per cent
    // allowed above.
    EXPECT_TRUE(d.Is(m.X(7001), m.Y(95), kTrace)) << "the spike up";
    EXPECT_TRUE(d.Is(m.X(13003), m.Y(2), kTrace)) << "the spike down";
}

// The time axis of a chart whose ymin is negative: at the intercept given, held in range.
TEST(QCGraphWndDraw, TimeAxisLiesAtItsIntercept) {
    struct Case {
        double intercept;
        bool atBottom;
    };
    // The value range is -20 to 20. Intercept -20 is its bottom edge, -50 is below it and is held
    // at the bottom, and 0 puts the axis half way up.
    for (const Case c : {Case{-20, true}, Case{-50, true}, Case{0, false}}) {
        SCOPED_TRACE(c.intercept);
        DrawnPage d;
        BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
            w.SetPlotArea(0.13, 0.15, 0.95, 0.85, 15);
            w.SetScales(0, -20, 60, 20);
            w.SetIntercepts(0, c.intercept);
            w.AddAxis(QCAxis::kTime, 10, 4);
            w.AddAxis(QCAxis::kValue, 10, 1);
        });
        d.Render();
        const QCPlotMap m = d.Map(*g);
        // Between two ticks, clear of the value axis.
        const double x = m.X(25);
        // Both heights are checked in each case, so an axis drawn twice or not at all fails too.
        EXPECT_EQ(d.Is(x, m.Y(-20), 0), c.atBottom);
        EXPECT_EQ(d.Is(x, m.Y(0), 0), !c.atBottom);
    }
}

TEST(QCGraphWndDraw, AxesReadBackWhatWasSetAndRescaled) {
    DrawnPage d;
    QCAxis* time = nullptr;
    QCAxis* value = nullptr;
    BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
        w.SetScales(0, -5, 80, 25);
        w.SetIntercepts(1, -5);
        time = w.AddAxis(QCAxis::kTime, 10, 4);
        value = w.AddAxis(QCAxis::kValue, 5, 1);
    });
    // AddAxis returns the graph's own axis object, so the changes made through these pointers
    // further down also reach the graph.
    ASSERT_EQ(time, &g->GetTimeAxis());
    ASSERT_EQ(value, &g->GetValueAxis());
    EXPECT_EQ(time->GetMin(), 0);
    EXPECT_EQ(time->GetMax(), 80);
    EXPECT_EQ(time->GetTick(), 10);
    EXPECT_EQ(time->GetSmallTicks(), 4);
    // The intercepts cross over: of (1, -5), the time axis takes -5, the y value it lies at, and
    // the value axis takes 1, its x value.
    EXPECT_EQ(time->GetIntercept(), -5);
    EXPECT_EQ(value->GetMin(), -5);
    EXPECT_EQ(value->GetMax(), 25);
    EXPECT_EQ(value->GetTick(), 5);
    EXPECT_EQ(value->GetSmallTicks(), 1);
    EXPECT_EQ(value->GetIntercept(), 1);
    // Both ends count: 0 to 80 by 10 has 9 ticks, and the later 0 to 25 by 5 has 6.
    EXPECT_EQ(time->MajorTickCount(), 9);

    time->SetRange(0, 25);
    time->SetTick(5);
    time->SetSmallTicks(4);
    EXPECT_EQ(g->GetTimeAxis().GetMax(), 25);
    EXPECT_EQ(time->MajorTickCount(), 6);
    // The drawing follows the new range.
    EXPECT_EQ(d.Map(*g).xmax, 25);
}

// A damaged profile: every range and spacing draws at once, with a bounded number of ticks,
// and reads back as it was stored.
TEST(QCGraphWndDraw, DamagedAxesDrawAPlainAxisAndReadBack) {
    struct Case {
        double min, max, tick;
        int smallTicks;
    };
    // The first five cases spoil the spacing, the next two the small tick count, the rest the
    // range. Taken literally, 100 / 1e-12 asks for 1e14 ticks, and 2e300 / 1e-300 overflows a
    // double to infinity, so a count has to be limited before it becomes an integer or a loop
    // bound.
    const std::vector<Case> cases = {{0, 100, 0, 4},
                                     {0, 100, -10, 4},
                                     {0, 100, kNaN, 4},
                                     {0, 100, kInf, 4},
                                     {0, 100, 1e-12, 4},
                                     {0, 100, 10, -3},
                                     {0, 100, 10, 1 << 30},
                                     {50, 50, 10, 4},
                                     {100, 0, 10, 4},
                                     {kNaN, kNaN, 10, 4},
                                     {0, kInf, 10, 4},
                                     {-kInf, kInf, 1, 4},
                                     {-1e300, 1e300, 1e-300, 4}};
    QCDynData series("E21", "E21", 100);
    Fill(series, 10, 5.0f);
    series.AppendPoint(std::numeric_limits<float>::infinity());
    series.AppendPoint(std::numeric_limits<float>::quiet_NaN());
    Fill(series, 10, -1e30f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.min << ".." << c.max << " tick " << c.tick << " small " << c.smallTicks);
        DrawnPage d;
        BuiltGraph* g = d.Add([&](QCRTGraphWnd& w) {
            // Whatever the case, the plot area, the intercepts and the font argument are damaged
            // as well.
            w.SetPlotArea(kNaN, 0.1, kInf, -1, 15);
            w.SetScales(c.min, c.min, c.max, c.max);
            w.SetIntercepts(kNaN, kInf);
            w.SetFont("Arial", kNaN);
            w.AddAxisLabels(*w.AddAxis(QCAxis::kTime, c.tick, c.smallTicks), 0);
            w.AddAxisLabels(*w.AddAxis(QCAxis::kValue, c.tick, c.smallTicks), 1);
            w.AddRealTimePlot(series, c.tick);
        });
        for (const QCAxis* axis : {&g->GetTimeAxis(), &g->GetValueAxis()}) {
            EXPECT_GE(axis->MajorTickCount(), 0);
            EXPECT_LE(axis->MajorTickCount(), QCAxis::kMaxMajorTicks);
            EXPECT_GE(axis->SmallTicksDrawn(), 0);
            EXPECT_LE(axis->SmallTicksDrawn(), QCAxis::kMaxSmallTicks);
            // The range used for drawing is separate from the stored one. Even 50..50 or NaN..NaN
            // must give a finite start and an end above it, or mapping a value to a pixel would
            // divide by zero or yield NaN.
            EXPECT_TRUE(std::isfinite(axis->DrawMin()));
            EXPECT_GT(axis->DrawMax(), axis->DrawMin());
            // NaN is unequal to itself, so it is compared through isnan and the equality check is
            // left to the other ticks.
            EXPECT_EQ(std::isnan(axis->GetTick()), std::isnan(c.tick));
            if (!std::isnan(c.tick)) {
                EXPECT_EQ(axis->GetTick(), c.tick);
            }
        }
        // Zero, negative, NaN and infinite spacings give no major ticks. 1e-12 is positive and
        // finite, so just the bounds above apply to it.
        if (!(c.tick > 0) || !std::isfinite(c.tick)) {
            EXPECT_EQ(g->GetTimeAxis().MajorTickCount(), 0);
        }
        // Nothing is asserted about the image; the check is that Render returns.
        d.Render();
    }
}

TEST(QCGraphWndDraw, LabelTextFollowsTheFormatFlag) {
    struct Case {
        double value;
        double tick;
        int format;
        const char* text;
    };
    QCAxis axis(QCAxis::kTime);
    // Format 1 prints two decimals, so 0.5 becomes 0.50, while format 0 prints no trailing zeros.
    // 1e-17 at a spacing of 0.1 is rounding residue of zero and must print as 0, not with an
    // exponent.
    for (const Case& c :
         {Case{10, 5, 0, "10"}, Case{0.5, 0.5, 0, "0.5"}, Case{0.5, 0.5, 1, "0.50"},
          Case{2.82, 0.94, 1, "2.82"}, Case{1e-17, 0.1, 0, "0"}, Case{-20, 10, 0, "-20"}}) {
        axis.SetTick(c.tick);
        QCAxisLabels labels(axis, c.format, QFont(), Qt::black);
        EXPECT_EQ(labels.Text(c.value).toStdString(), c.text) << c.value;
    }
}

TEST(QCPageDraw, PageBuildsOnceAndPlacesWindowsByFractionsOnAnyDevice) {
    struct Page : QCPage {
        int builds = 0;
        BuiltGraph* graph = nullptr;
        void BuildPage() override {
            ++builds;
            // The fractions are left, top, right and bottom. The page takes ownership of the
            // window, and the member keeps a plain pointer to it for the checks.
            graph = AddGraph(std::make_unique<BuiltGraph>(nullptr), {0.5, 0.25, 1.0, 0.75});
            graph->SetBackgroundColor(17);
        }
    } page;
    EXPECT_EQ(page.builds, 0);
    for (QSize size : {QSize(400, 300), QSize(1600, 1200)}) {
        QImage image(size, QImage::Format_RGB32);
        page.Render(image);
        const int w = size.width(), h = size.height();
        // At 400 x 300 the window covers x 200 to 400 and y 75 to 225: (300, 150) is inside, (100,
        // 150) left of it and (300, 37) above it.
        EXPECT_EQ(image.pixel(w * 3 / 4, h / 2), QCColor(17).rgb());
        EXPECT_EQ(image.pixel(w / 4, h / 2), QCColor(15).rgb());
        EXPECT_EQ(image.pixel(w * 3 / 4, h / 8), QCColor(15).rgb());
    }
    EXPECT_EQ(page.builds, 1);
    EXPECT_EQ(page.graph->initCount, 1);
    // Runs BuildPage again, yet the page ends with one graph, so the earlier one is dropped rather
    // than kept beside the new one.
    page.Rebuild();
    EXPECT_EQ(page.builds, 2);
    EXPECT_EQ(page.GetGraphCount(), 1u);
}

TEST(QCPageDraw, FormPageBuildsWhenShownAndDrawsOnScreenAsOnImages) {
    struct Form : QCPageFormView {
        void BuildPage() override {
            AddGraph(std::make_unique<BuiltGraph>(nullptr), {0, 0, 0.5, 1})->SetBackgroundColor(16);
        }
    } form;
    // The form is the label's parent and deletes it. With no layout the label stays at the top
    // left, clear of the pixels read at y 80.
    new QLabel(QStringLiteral("Disc ID:"), &form);
    form.resize(200, 100);
    EXPECT_FALSE(form.IsBuilt());
    form.show();
    // No event loop runs between show and this check, so the build has to happen within show
    // itself.
    EXPECT_TRUE(form.IsBuilt());
    const QImage shown = form.grab().toImage();
    EXPECT_EQ(shown.pixel(50, 80), QCColor(16).rgb());
    EXPECT_EQ(shown.pixel(150, 80), QCColor(15).rgb());
}

} // namespace
} // namespace rvk::chartkit::test
