// Filling the 14 channel series of a document to their full 5940 points, against a plain copy
// of the same floats into 14 reserved vectors, in the same run. The "ratio" counter is the
// kit's time over the copy's: near 1 means the data sets add nothing worth noticing to the
// per-second tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/QCDynData.h"

namespace {

using rvk::chartkit::QCDynData;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kChannels = 14;
constexpr std::size_t kPoints = QCDynData::kDefaultCapacity;
// One second's batch per channel, as the tick appends it.
constexpr std::size_t kBatch = 60;

void BM_AppendFullSeries(benchmark::State& state) {
    std::vector<float> source(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        source[i] = static_cast<float>(i % 251);

    std::vector<std::unique_ptr<QCDynData>> series;
    std::vector<std::vector<float>> plain(kChannels);
    for (std::size_t c = 0; c < kChannels; ++c) {
        series.push_back(std::make_unique<QCDynData>(std::to_string(c), std::to_string(c)));
        plain[c].reserve(kPoints);
    }

    double kitSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (auto& s : series) {
            s->Reset();
            for (std::size_t at = 0; at < kPoints; at += kBatch)
                s->AppendPoints(source.data() + at, kBatch);
        }
        benchmark::DoNotOptimize(series.back()->Data());
        auto t1 = Clock::now();
        for (auto& v : plain) {
            v.clear();
            for (std::size_t at = 0; at < kPoints; at += kBatch)
                v.insert(v.end(), source.begin() + at, source.begin() + at + kBatch);
        }
        benchmark::DoNotOptimize(plain.back().data());
        auto t2 = Clock::now();
        benchmark::ClobberMemory();
        kitSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = copySeconds > 0 ? kitSeconds / copySeconds : 0.0;
    state.counters["points"] = static_cast<double>(series.back()->GetPointCount() * kChannels);
}
BENCHMARK(BM_AppendFullSeries);

} // namespace

BENCHMARK_MAIN();
