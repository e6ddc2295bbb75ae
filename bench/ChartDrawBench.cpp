// Drawing a test view's live content offscreen: seven strip charts with full series (5940
// points each) and a 24-cell annunciator on a page of about 1000 x 700, against a plain fill
// of the same image in the same run. "page_ms" is the page's time per drawing, "ratio" the
// page's time over the fill's.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PairTiming.h"
#include "chartkit/QCDynData.h"
#include "chartkit/QCPage.h"
#include "chartkit/QCRTGraphWnd.h"
#include "chartkit/QCResultData.h"

namespace {

using namespace rvk::chartkit;

// Every series is filled to the kit's default capacity, so each chart draws the longest line a
// default series can hold.
constexpr std::size_t kPoints = QCDynData::kDefaultCapacity;

// Keeps only a reference to the series, so the series must outlive the chart and the page that
// owns the chart.
class StripChart : public QCRTGraphWnd {
public:
    StripChart(const QCDynData& series, int color) : m_series(series), m_color(color) {}
    void InitGraph() override {
        SetFont("Arial", 8);
        SetColor(m_color);
        SetPlotArea(0.13, 0.15, 0.95, 0.85, 15);
        SetScales(0, 0, 100, 250);
        SetIntercepts(0, 0);
        AddAxisLabels(*AddAxis(QCAxis::kTime, 10, 4), 0);
        AddAxisLabels(*AddAxis(QCAxis::kValue, 50, 4), 0);
        AddTitle(m_series.GetName());
        // At 1/60 per point the 5940 points span 99, which just fits the 100 set for the time
        // scale.
        AddRealTimePlot(m_series, 1.0 / 60);
    }

private:
    const QCDynData& m_series;
    int m_color;
};

class Panel : public QCRTGraphWnd {
public:
    explicit Panel(const QCResultData& results) : m_results(results) {}
    void InitGraph() override {
        SetFont("Arial", 8);
        std::vector<int> cells;
        // The last column (i of 7, 15 and 23) gets 14 in each row. The other cells get 17, 16 or
        // 19 by row.
        for (int i = 0; i < 24; ++i)
            cells.push_back(i % 8 == 7 ? 14 : (i < 8 ? 17 : i < 16 ? 16 : 19));
        QCAnnunciator* a = AddAnnunciator(m_results, 3, 8, cells, std::vector<int>(24, 0), 12, 1);
        // Cell 23 is the last of the 3 x 8 grid. It alone gets its own label and value places and
        // a text instead of a number.
        a->SetLabelGeometry(23, {0.9375, 0.85, 0.9375, 0.85});
        a->SetValueGeometry(23, {0.9375, 0.8, 0.95, 0.82});
        a->SetValueText(23, "GRADE B");
    }

private:
    const QCResultData& m_results;
};

void BM_DrawTestPage(benchmark::State& state) {
    std::vector<std::unique_ptr<QCDynData>> series;
    for (int c = 0; c < 7; ++c) {
        series.push_back(std::make_unique<QCDynData>("E" + std::to_string(c), "E"));
        // The sine gives 20 to 220 and i * 7 % 13 adds 0 to 12, so values stay between 20 and 232,
        // inside the chart's 250. The added term differs between neighbouring points, which keeps
        // the line jagged. A higher c gives more waves.
        for (std::size_t i = 0; i < kPoints; ++i)
            series.back()->AppendPoint(
                static_cast<float>(120 + 100 * std::sin(i * 0.01 * (c + 1)) + (i * 7 % 13)));
    }
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("Item " + std::to_string(i));
    QCResultData results("Error Rates", names);
    for (std::size_t i = 0; i < 24; ++i) {
        // Values run from 0 to 34.5 against a limit of 20: item 13 has 19.5 and item 14 has 21, so
        // the panel holds items on both sides of the limit.
        results.SetItemValue(i, static_cast<float>(i) * 1.5f);
        results.SetHighLimit(i, 20);
    }

    // Declared after the series and the results, so it is destroyed before them, while its graphs'
    // references still hold.
    QCPage page;
    const QCRect places[7] = {{0.76, 0.76, 0.99, 0.99}, {0.01, 0.51, 0.25, 0.74},
                              {0.26, 0.51, 0.50, 0.74}, {0.51, 0.51, 0.75, 0.74},
                              {0.01, 0.76, 0.25, 0.99}, {0.26, 0.76, 0.50, 0.99},
                              {0.51, 0.76, 0.75, 0.99}};
    for (int c = 0; c < 7; ++c)
        page.AddGraph(std::make_unique<StripChart>(*series[c], c + 1), places[c]);
    page.AddGraph(std::make_unique<Panel>(results), {0.0, 0.07, 0.75, 0.49});

    QImage image(1000, 700, QImage::Format_RGB32);
    rvk::bench::TimePair(
        state, "page", "fill",
        [&] {
            page.Render(image);
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] {
            // The fill opens and ends its painter inside the timed work, so its time includes the
            // painter's set-up and the fill is finished before the bits are taken.
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(0xf0, 0xf0, 0xf0));
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        });
}
BENCHMARK(BM_DrawTestPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Drawing text into a QImage needs Qt's font system, hence a QGuiApplication even though no
    // window is shown.
    return rvk::bench::RunBenchmarks<QGuiApplication>(argc, argv);
}
