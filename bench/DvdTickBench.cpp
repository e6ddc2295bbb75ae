// The per-second work of the DVD error-rate tick on a full batch of 255 samples: a Sum1 run
// after a Sum8 run (UNCR merged with the carried points) under QuickScan (each point 16 times),
// the points appended to the five series of the kind, which already hold 3800 points, and the
// statistics; against a plain loop that only copies the same floats into reserved arrays, in
// the same run. Counters: "tick_us" and "copy_us" per batch, and "ratio", the tick's time over
// the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DvdParity.h"
#include "SampleRecord.h"
#include "chartkit/QCDynData.h"

namespace {

using rvk::chartkit::QCDynData;
using namespace rvk::measure;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBatch = kDvdMaxBatch;
constexpr std::size_t kPrefill = 3800;
constexpr int kSum1Channels[] = {0, 2, 3, 5, 6};

void BM_DvdTick(benchmark::State& state) {
    std::vector<SampleRecord> ring(kBatch);
    uint32_t x = 7;
    for (SampleRecord& r : ring)
        for (float& v : r.Value) {
            x = x * 1664525 + 1013904223;
            v = static_cast<float>(x >> 24);
        }
    std::vector<float> previous(kDvdSeriesPoints, 1.0f);
    std::vector<std::unique_ptr<QCDynData>> series;
    for (int c = 0; c < kDvdErrorChannels; ++c)
        series.push_back(std::make_unique<QCDynData>(std::to_string(c), std::to_string(c)));
    auto points = std::make_unique<DvdTickPoints>();
    DvdPointState pointState;
    float sums[kChannelCount] = {}, results[kDvdErrorRateItemCount] = {};
    std::vector<std::vector<float>> plain(kDvdErrorChannels,
                                          std::vector<float>(kDvdTickPoints, 0.0f));

    double tickSeconds = 0, copySeconds = 0;
    uint32_t measured = 0;
    for (auto _ : state) {
        // Untimed: the series back at 3800 points, the run at the same place on the disc.
        state.PauseTiming();
        for (int c : kSum1Channels) {
            series[size_t(c)]->Reset();
            series[size_t(c)]->AppendPoints(previous.data(), kPrefill);
        }
        pointState.pointIndex = kPrefill;
        measured += 256 * kBatch / 2;
        state.ResumeTiming();

        const auto t0 = Clock::now();
        PairDvdSamples(ring.data(), kBatch, kRunSum1, true, false, previous.data(), &pointState,
                       points.get());
        for (int c : kSum1Channels)
            series[size_t(c)]->AppendPoints(points->points[c].data(), points->count);
        AddDvdErrorBatch(ring.data(), kBatch, kRunSum1, DvdAverageDivisor(true, measured, 0, 0),
                         {sums, results, 3, true});
        benchmark::DoNotOptimize(results);
        const auto t1 = Clock::now();
        for (int c : kSum1Channels) {
            float* out = plain[size_t(c)].data();
            for (std::size_t i = 0; i < kBatch; i += 2)
                for (std::size_t k = 0; k <= kDvdQuickScanCopies; ++k)
                    *out++ = ring[i].Value[c];
        }
        benchmark::DoNotOptimize(plain);
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = n > 0 ? tickSeconds / n * 1e6 : 0.0;
    state.counters["copy_us"] = n > 0 ? copySeconds / n * 1e6 : 0.0;
    state.counters["ratio"] = copySeconds > 0 ? tickSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_DvdTick);

} // namespace

BENCHMARK_MAIN();
