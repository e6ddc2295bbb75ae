// Drawing the single chart offscreen: fourteen channels of 5940 points each over one x array,
// with axes, labels and a legend, against QPainter's drawPolyline of the same points with the
// same pens in the same run. "chart_ms" is the chart's time per drawing, "ratio" the chart's
// time over the polylines'.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PairTiming.h"
#include "chartkit/QCColorTable.h"
#include "chartkit/QCGraphWnd.h"
#include "chartkit/QCPage.h"
#include "chartkit/QCStaticData.h"

namespace {

using namespace rvk::chartkit;

// Fourteen pen indexes for fourteen channels: 6 and 12 each stand twice, so two pairs of curves
// share a color. The polylines use the same table.
constexpr int kChannels = 14;
constexpr std::size_t kPoints = 5940;
constexpr int kColors[kChannels] = {1, 2, 3, 4, 5, 6, 12, 8, 9, 10, 11, 12, 13, 6};

class Chart : public QCGraphWnd {
public:
    // Both arrays are kept by reference, so they must outlive the chart.
    Chart(const std::vector<float>& x, const std::array<std::vector<float>, kChannels>& y)
        : m_x(x), m_y(y) {}
    void InitGraph() override {
        SetPlotArea(0.12, 0.15, 0.95, 0.85, 15);
        SetScales(0, 0, 100, 250);
        SetIntercepts(0, 0);
        AddAxisLabels(*AddAxis(QCAxis::kValue, 50, 4), 0);
        AddAxisLabels(*AddAxis(QCAxis::kTime, 10, 4), 0);
        SetFont("Arial", 14);
        AddAxisTitle(GetTimeAxis(), "Minutes");
        SetFont("Arial", 8);
        std::vector<std::string> legend;
        for (int c = 0; c < kChannels; ++c) {
            // AddSeries gets a reference, so the series is owned by m_data and stays alive as long
            // as the chart does.
            m_data[c] = std::make_unique<QCStaticData>("C" + std::to_string(c), m_x, m_y[c]);
            SetColor(kColors[c]);
            AddSeries(*m_data[c]);
            legend.push_back("C" + std::to_string(c));
        }
        AddLegend(legend, {0.84, 0.15, 0.95, 0.55});
    }

private:
    const std::vector<float>& m_x;
    const std::array<std::vector<float>, kChannels>& m_y;
    std::array<std::unique_ptr<QCStaticData>, kChannels> m_data;
};

void BM_DrawSingleChart(benchmark::State& state) {
    std::vector<float> x(kPoints);
    std::array<std::vector<float>, kChannels> y;
    // One point per second, in minutes: the last is 5939 / 60 = 98.98, just inside the 100 the
    // time scale ends at.
    for (std::size_t i = 0; i < kPoints; ++i)
        x[i] = static_cast<float>(i) / 60;
    // A sine between 20 and 220 plus a sawtooth of 0 to 12 stays within 20 and 232, so no curve
    // leaves the 0 to 250 scale. Channel c swings c + 1 times as fast as channel 0.
    for (int c = 0; c < kChannels; ++c) {
        y[c].resize(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i)
            y[c][i] = static_cast<float>(120 + 100 * std::sin(i * 0.01 * (c + 1)) + (i * 7 % 13));
    }
    QCPage page;
    page.AddGraph(std::make_unique<Chart>(x, y), {0, 0, 1, 1});
    QImage image(1000, 700, QImage::Format_RGB32);
    // The map comes from the chart itself for the whole image, so the polylines cover the same
    // pixels as the curves. The points are mapped here, before the timing, and the reference pays
    // for drawing only.
    const QCPlotMap map = page.GetGraph(0)->PlotMap(QRectF(image.rect()));
    std::array<QPolygonF, kChannels> lines;
    for (int c = 0; c < kChannels; ++c)
        for (std::size_t i = 0; i < kPoints; ++i)
            lines[c].append(QPointF(map.X(x[i]), map.Y(y[c][i])));

    rvk::bench::TimePair(
        state, "chart", "polyline",
        [&] {
            page.Render(image);
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] {
            QPainter painter(&image);
            for (int c = 0; c < kChannels; ++c) {
                // Width 0 is Qt's cosmetic pen: one pixel wide under any transform.
                painter.setPen(QPen(QCColor(kColors[c]), 0));
                painter.drawPolyline(lines[c]);
            }
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        });
}
BENCHMARK(BM_DrawSingleChart)->Unit(benchmark::kMillisecond);

} // namespace

// BENCHMARK_MAIN would make no QGuiApplication, which the chart's text needs before the first
// drawing.
int main(int argc, char** argv) {
    return rvk::bench::RunBenchmarks<QGuiApplication>(argc, argv);
}
