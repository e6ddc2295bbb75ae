// The signature engine over 64 MiB of DVD sectors, fed 16 sectors per update as a disc run
// reads them, against OpenSSL's SHA-1 of the same bytes in the same run. The "ratio" counter
// is the engine's time over OpenSSL's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ShaEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 64u << 20;
constexpr uint32_t kWordsPerRead = 512 * 16;

void BM_SignatureAgainstOpenSsl(benchmark::State& state) {
    std::vector<uint8_t> bytes(kBytes);
    uint32_t x = 1;
    for (auto& b : bytes) {
        x = x * 1664525 + 1013904223;
        b = static_cast<uint8_t>(x >> 24);
    }

    rvk::tools::ShaEngine engine;
    rvk::tools::ShaJob job;
    job.engine = &engine;
    unsigned char reference[EVP_MAX_MD_SIZE];
    unsigned int referenceSize = 0;
    double engineSeconds = 0;
    double openSslSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        rvk::tools::BeginDigest(job);
        for (std::size_t at = 0; at < kBytes; at += 4 * kWordsPerRead) {
            job.data = bytes.data() + at;
            job.wordCount = kWordsPerRead;
            rvk::tools::ShaUpdate(job);
        }
        rvk::tools::ShaFinal(job);
        benchmark::DoNotOptimize(engine.H);
        auto t1 = Clock::now();
        EVP_Digest(bytes.data(), bytes.size(), reference, &referenceSize, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(reference);
        auto t2 = Clock::now();
        benchmark::ClobberMemory();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        openSslSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // A DVD's digest is standard SHA-1: a mismatch means the figures compare different work.
    bool same = referenceSize == 20;
    for (int i = 0; same && i < 5; ++i)
        same = engine.H[i] == (uint32_t(reference[4 * i]) << 24 | reference[4 * i + 1] << 16 |
                               reference[4 * i + 2] << 8 | reference[4 * i + 3]);
    if (!same) state.SkipWithError("the engine's digest differs from OpenSSL's");
    state.counters["ratio"] = openSslSeconds > 0 ? engineSeconds / openSslSeconds : 0.0;
    state.counters["MiB/s"] = engineSeconds > 0 ? state.iterations() * 64.0 / engineSeconds : 0.0;
}
BENCHMARK(BM_SignatureAgainstOpenSsl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
