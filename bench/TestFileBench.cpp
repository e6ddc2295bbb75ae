// A full DVD test file (every series at 5940 points) stored by the writer to a file and loaded
// back by the reader, against writing the same bytes to a file and reading them back, in the
// same run. Counters: "yrn_ms" and "io_ms" per round, and "ratio", the first over the second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "YrnFileReader.h"
#include "YrnFileWriter.h"

namespace {

using namespace rvk::files;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_YrnStoreLoad(benchmark::State& state) {
    YrnFile file;
    file.DiscId = "BENCH";
    for (size_t c = 0; c < kSeriesCount; ++c)
        for (uint32_t i = 0; i < kMaxPoints; ++i)
            file.Points[c].push_back(float(c * 7 + i % 13));
    const std::string path = "/tmp/rvk-bench.yrn", plain = "/tmp/rvk-bench.bin";
    const std::vector<uint8_t> same = *WriteYrnFile(file);
    using Clock = std::chrono::steady_clock;
    double yrnSeconds = 0, ioSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WriteAll(path, *WriteYrnFile(file));
        const YrnFileRead read = ReadYrnFile(ReadAll(path));
        benchmark::DoNotOptimize(read.File->Points[kUncr].data());
        const auto t1 = Clock::now();
        WriteAll(plain, same);
        const std::vector<uint8_t> back = ReadAll(plain);
        benchmark::DoNotOptimize(back.data());
        const auto t2 = Clock::now();
        yrnSeconds += std::chrono::duration<double>(t1 - t0).count();
        ioSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["yrn_ms"] = n > 0 ? yrnSeconds * 1000 / n : 0.0;
    state.counters["io_ms"] = n > 0 ? ioSeconds * 1000 / n : 0.0;
    state.counters["ratio"] = ioSeconds > 0 ? yrnSeconds / ioSeconds : 0.0;
    state.counters["bytes"] = double(same.size());
    std::remove(path.c_str());
    std::remove(plain.c_str());
}
BENCHMARK(BM_YrnStoreLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
