// The disc tools' own work against plain copies of the same bytes, in the same run: image
// creation's copy loop against writing the read blocks with memcpy, verification's worker
// loop against memcmp of the two buffers. Both must stay far below what a drive feeds, so that
// the drive is always the limit. (The emulator runs of the same comparison are left to the
// program tests.)
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ImageCopy.h"
#include "PairTiming.h"
#include "VerifyEngine.h"

namespace {

constexpr uint32_t kSectors = 20000;
constexpr uint32_t kBlock = 2352;

struct Disc {
    std::vector<uint8_t> bytes;
    Disc() : bytes(size_t(kSectors) * kBlock) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131 + i / 977);
    }
};

void BM_CreateImageCopy(benchmark::State& state) {
    static const Disc disc;
    std::vector<uint8_t> out(disc.bytes.size());
    rvk::image::DiscFacts facts;
    facts.discKind = 2;
    facts.firstLeadOut = kSectors;
    const auto layout = rvk::image::ImageLayout::ForDisc(facts);
    rvk::bench::TimePair(
        state, "copy", "memcpy",
        [&] {
            size_t at = 0;
            bool abort = false;
            rvk::image::CopyIo io;
            io.read = [&](rvk::image::ReadForm, uint32_t lba, uint32_t) {
                return disc.bytes.data() + size_t(lba) * kBlock;
            };
            io.write = [&](const uint8_t* b, size_t n) {
                std::memcpy(out.data() + at, b, n);
                at += n;
                return true;
            };
            io.between = [] {};
            io.progress = [](float) {};
            benchmark::DoNotOptimize(rvk::image::CopyImage(layout, kSectors, io, abort));
        },
        [&] {
            for (size_t at = 0; at < out.size(); at += 25 * kBlock)
                std::memcpy(out.data() + at, disc.bytes.data() + at,
                            std::min<size_t>(25 * kBlock, out.size() - at));
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_CreateImageCopy)->Unit(benchmark::kMillisecond);

void BM_VerifyCompare(benchmark::State& state) {
    static const Disc master;
    static const Disc copy;
    rvk::verify::VerifyPlan plan;
    rvk::verify::VerifyRegion region;
    region.count = kSectors;
    plan.regions = {region};
    rvk::verify::VerifySources sources;
    sources.copy = [&](rvk::image::ReadForm, uint32_t lba, uint32_t, uint32_t&) {
        return copy.bytes.data() + size_t(lba) * kBlock;
    };
    sources.master = [&](rvk::image::ReadForm, uint32_t lba, uint64_t, uint32_t n, uint32_t&,
                         uint32_t& got) {
        got = n;
        return master.bytes.data() + size_t(lba) * kBlock;
    };
    rvk::bench::TimePair(
        state, "verify", "memcmp",
        [&] {
            rvk::verify::VerifyContext context;
            benchmark::DoNotOptimize(rvk::verify::RunVerify(plan, false, false, sources, context));
        },
        [&] {
            benchmark::DoNotOptimize(
                std::memcmp(master.bytes.data(), copy.bytes.data(), master.bytes.size()));
        });
}
BENCHMARK(BM_VerifyCompare)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
