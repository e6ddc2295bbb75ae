// Printing the two Print All chart pages of a full CD test (14 series of 5940 points, seven
// charts and the header panel on each page) into an in-memory PDF through the framework's
// printing, against QPainter drawLines of the same 14 x 5939 segments with the same pen on two
// pages of the same PDF set-up, in the same run. "pages_ms" is the chart pages' time per job,
// "lines_ms" the reference's, "ratio" the first over the second (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CAllChartsView.h"
#include "CMainGraph.h"
#include "CMessage.h"
#include "CRVKDoc.h"
#include "FakeDocumentContext.h"
#include "FakeViewContext.h"
#include "PairTiming.h"
#include "chartkit/QCDynData.h"
#include "chartkit/QCPage.h"
#include "framework/CPainterDC.h"
#include "framework/CPrintInfo.h"
#include "framework/QtPrintSystem.h"

namespace {

namespace fw = rvk::framework;
using rvk::chartkit::QCPage;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPoints = 5940;

// A page as the chart views build it: seven charts on the grid and the panel.
std::unique_ptr<QCPage> ChartPage(CRVKDoc& doc, int firstChannel, int mode) {
    auto page = std::make_unique<QCPage>();
    page->AddGraph(std::make_unique<CMessage>(page.get(), &doc, mode), CAllChartsView::kPanel);
    for (int k = 0; k < 7; ++k)
        page->AddGraph(std::make_unique<CMainGraph>(page.get(), &doc, firstChannel + k),
                       CAllChartsView::Cell(k % 3, k / 3));
    return page;
}

void BM_PrintChartPages(benchmark::State& state) {
    FakeDocumentContext program;
    FakeViewContext frame;
    // No main frame: the charts take the axes a new profile holds.
    frame.frame = false;
    CRVKDoc doc;
    doc.TestOutcomes[kErrorTestStatus] = 2;
    doc.TestOutcomes[kAnalogStatus] = 2;
    for (int c = 0; c < 14; ++c) {
        rvk::chartkit::QCDynData* series = doc.ChannelSeries[c].get();
        if (!series) continue;
        for (std::size_t i = 0; i < kPoints; ++i)
            series->AppendPoint(
                static_cast<float>(20 + 15 * std::sin(i * 0.01 * (c + 1)) + (i * 7 % 13)));
    }
    std::unique_ptr<QCPage> pages[2] = {ChartPage(doc, 0, 0), ChartPage(doc, 7, 1)};

    double pagesSeconds = 0, linesSeconds = 0;
    double pagesBytes = 0, linesBytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            auto surface = fw::QtPrintSystem::OpenPdf(&out, fw::DMORIENT_LANDSCAPE, "Charts", "");
            std::string error;
            surface->Begin(error);
            for (int p = 0; p < 2; ++p) {
                if (p) surface->NewPage(error);
                auto& dc = static_cast<fw::CPainterDC&>(surface->DC());
                pages[p]->Draw(*dc.Painter(), QRectF(0, 0, dc.GetDeviceCaps(fw::HORZRES),
                                                     dc.GetDeviceCaps(fw::VERTRES)));
            }
            surface->End(error);
            pagesBytes = static_cast<double>(out.data().size());
            if (qEnvironmentVariableIsSet("RVK_BENCH_PDF")) {
                QFile f(qEnvironmentVariable("RVK_BENCH_PDF"));
                if (f.open(QIODevice::WriteOnly)) f.write(out.data());
            }
        }
        auto t1 = Clock::now();
        {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            auto surface = fw::QtPrintSystem::OpenPdf(&out, fw::DMORIENT_LANDSCAPE, "Lines", "");
            std::string error;
            surface->Begin(error);
            auto& dc = static_cast<fw::CPainterDC&>(surface->DC());
            QPainter& painter = *dc.Painter();
            const double w = dc.GetDeviceCaps(fw::HORZRES), h = dc.GetDeviceCaps(fw::VERTRES);
            for (int p = 0; p < 2; ++p) {
                if (p) surface->NewPage(error);
                for (int k = 0; k < 7; ++k) {
                    const int c = p * 7 + k;
                    const auto* series = doc.ChannelSeries[c].get();
                    if (!series) continue;
                    const QRectF cell((k % 3) * w / 3, (k / 3) * h / 3, w / 3, h / 3);
                    std::vector<QLineF> lines;
                    lines.reserve(kPoints - 1);
                    const float* v = series->Data();
                    for (std::size_t i = 1; i < series->GetPointCount(); ++i)
                        lines.emplace_back(cell.left() + (i - 1) * cell.width() / kPoints,
                                           cell.bottom() - v[i - 1] * cell.height() / 50,
                                           cell.left() + i * cell.width() / kPoints,
                                           cell.bottom() - v[i] * cell.height() / 50);
                    painter.setPen(QPen(QColor(0, 0, 255), 0));
                    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
                }
            }
            surface->End(error);
            linesBytes = static_cast<double>(out.data().size());
        }
        auto t2 = Clock::now();
        pagesSeconds += std::chrono::duration<double>(t1 - t0).count();
        linesSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pages_ms"] = n > 0 ? pagesSeconds * 1000 / n : 0.0;
    state.counters["lines_ms"] = n > 0 ? linesSeconds * 1000 / n : 0.0;
    // The PDFs' sizes show that both drew their lines.
    state.counters["pages_kb"] = pagesBytes / 1024;
    state.counters["lines_kb"] = linesBytes / 1024;
    state.counters["ratio"] = linesSeconds > 0 ? pagesSeconds / linesSeconds : 0.0;
}
BENCHMARK(BM_PrintChartPages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return rvk::bench::RunBenchmarks<QApplication>(argc, argv);
}
