// The per-second work of the CD error-rate tick on a full batch of 60 samples: the statistics
// and the batch appended per channel to the seven error series (five points per sample under
// QuickScan, gathered into one append per series or appended point by point), on series that
// already hold close to their 5940 points, against a plain loop that only copies the same floats
// into reserved arrays, in the same run. Counters: "tick_us" and "copy_us" per second's batch, and
// "ratio", the tick's time over the copy's.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ErrorRateStatistics.h"
#include "SampleRecord.h"
#include "chartkit/QCDynData.h"

namespace {

using rvk::chartkit::QCDynData;
using namespace rvk::measure;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBatch = 60;
constexpr std::size_t kCapacity = QCDynData::kDefaultCapacity;
// Where a series starts again once it cannot take another second.
constexpr std::size_t kPrefill = kCapacity - 10 * kBatch;

struct Document {
    std::vector<std::unique_ptr<QCDynData>> series; // the 14 channel series
    float channelSums[kChannelCount] = {};
    float windowSums[kErrorChannels] = {};
    float windowAverages[kErrorChannels] = {};
    uint32_t windowCount = 0;
    float results[kErrorRateItemCount] = {};
};

void Refill(QCDynData& s) {
    s.Reset();
    for (std::size_t i = 0; i < kPrefill; ++i)
        s.AppendPoint(static_cast<float>(i % 97));
}

enum Form : int {
    kBatchPerChannel = 0,   // one append of the n values per series
    kQuickScanGathered = 1, // QuickScan: one append of the n x 5 points per series
    kQuickScanPointwise = 2 // QuickScan: every sample's five points appended one by one
};

// What the tick does with one second's batch of an error-rate test.
void Tick(Document& doc, const SampleRecord* ring, std::size_t n, Form form, uint32_t sampleCount) {
    if (form == kQuickScanPointwise) {
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < kErrorChannels; ++c)
                for (std::size_t k = 0; k < kQuickScanPointsPerSample; ++k)
                    doc.series[c]->AppendPoint(ring[i].Value[c]);
    } else {
        float column[kBatch * kQuickScanPointsPerSample];
        const std::size_t copies = form == kQuickScanGathered ? kQuickScanPointsPerSample : 1;
        for (int c = 0; c < kErrorChannels; ++c)
            doc.series[c]->AppendPoints(column, GatherChannel(ring, n, c, copies, column));
    }
    const bool quickScan = form != kBatchPerChannel;
    AddErrorRateBatch(ring, n,
                      {doc.channelSums, doc.windowSums, doc.windowAverages, &doc.windowCount},
                      AverageDivisor(quickScan, sampleCount * 75, sampleCount, 0), doc.results);
}

void BM_ProcessSamples(benchmark::State& state) {
    const Form form = static_cast<Form>(state.range(0));
    const std::size_t perSample = form == kBatchPerChannel ? 1 : kQuickScanPointsPerSample;

    std::vector<SampleRecord> ring(kBatch);
    uint32_t x = 7;
    for (SampleRecord& r : ring)
        for (float& v : r.Value) {
            x = x * 1664525 + 1013904223;
            v = static_cast<float>(x >> 24);
        }

    Document doc;
    for (int c = 0; c < kChannelCount; ++c) {
        doc.series.push_back(std::make_unique<QCDynData>(std::to_string(c), std::to_string(c)));
        Refill(*doc.series.back());
    }
    std::array<std::vector<float>, kErrorChannels> plain;
    for (auto& p : plain)
        p.resize(kBatch * kQuickScanPointsPerSample);

    double tickSeconds = 0;
    double copySeconds = 0;
    uint32_t sampleCount = 0;
    for (auto _ : state) {
        // Untimed: a series that cannot take the next second starts again near full.
        for (int c = 0; c < kErrorChannels; ++c)
            if (doc.series[c]->GetPointCount() + kBatch * perSample > kCapacity)
                Refill(*doc.series[c]);
        sampleCount += kBatch;

        auto t0 = Clock::now();
        Tick(doc, ring.data(), kBatch, form, sampleCount);
        benchmark::DoNotOptimize(doc.results);
        auto t1 = Clock::now();
        for (int c = 0; c < kErrorChannels; ++c) {
            float* out = plain[c].data();
            for (std::size_t i = 0; i < kBatch; ++i)
                for (std::size_t k = 0; k < perSample; ++k)
                    *out++ = ring[i].Value[c];
        }
        benchmark::DoNotOptimize(plain);
        auto t2 = Clock::now();
        benchmark::ClobberMemory();
        tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = n > 0 ? tickSeconds / n * 1e6 : 0.0;
    state.counters["copy_us"] = n > 0 ? copySeconds / n * 1e6 : 0.0;
    state.counters["ratio"] = copySeconds > 0 ? tickSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_ProcessSamples)
    ->ArgName("form")
    ->Arg(kBatchPerChannel)
    ->Arg(kQuickScanGathered)
    ->Arg(kQuickScanPointwise);

} // namespace

BENCHMARK_MAIN();
