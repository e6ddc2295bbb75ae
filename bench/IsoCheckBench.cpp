// The format check on an in-memory image of 20,000 files (genisoimage over a generated tree)
// against replaying the same sector reads through the same reader: the walk's own work beside
// its reads, which on a drive are the limit. Aim: a ratio within 3. The lines are made when
// read (the dialog reads each as it is listed); lines_ms is what reading them all costs.
#include "IsoFormatCheck.h"
#include "IsoImageReader.h"

#include "PairTiming.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace rvk::tools;

namespace {

std::vector<uint8_t> MakeImage() {
    const fs::path root = fs::temp_directory_path() / ("rvk-iso-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (int d = 0; d < 20; ++d) {
        const fs::path dir = root / "tree" / ("DIR" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 1000; ++f)
            std::ofstream(dir / ("file-" + std::to_string(f) + ".txt"));
    }
    const std::string image = (root / "bench.iso").string();
    const std::string command =
        "genisoimage -quiet -J -o '" + image + "' '" + (root / "tree").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    IsoImageReader reader;
    if (!reader.Load(image)) std::abort();
    fs::remove_all(root);
    return reader.Image();
}

void BM_CheckAgainstReads(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = MakeImage();
    IsoImageReader image(IsoImageMode::Mode1);
    image.Assign(bytes);
    image.KeepReads(true);
    const bool level1 = state.range(0) != 0;
    const IsoCheckInput input = image.Input(level1);
    IsoFormatCheck(input, image.Reader()).CheckFormat();
    const std::vector<uint32_t> log = image.ReadLog();
    image.KeepReads(false);
    size_t records = 0;
    uint64_t sum = 0;
    rvk::bench::TimePair(
        state, "check", "reads",
        [&] { records = IsoFormatCheck(input, image.Reader()).CheckFormat().Records.size(); },
        [&] {
            for (uint32_t sector : log)
                sum += image.Read(sector)[2000];
        });
    benchmark::DoNotOptimize(sum);
    constexpr int kRuns = 10;
    double linesSeconds = 0;
    size_t characters = 0;
    for (int i = 0; i < kRuns; ++i) {
        const IsoCheckResult result = IsoFormatCheck(input, image.Reader()).CheckFormat();
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& line : result.Lines)
            characters += line.size();
        linesSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(characters);
    state.counters["lines_ms"] = linesSeconds * 1000 / kRuns;
    state.counters["reads_per_check"] = double(log.size());
    state.counters["records"] = double(records);
}
BENCHMARK(BM_CheckAgainstReads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
