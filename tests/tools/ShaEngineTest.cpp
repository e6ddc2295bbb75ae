/*
 * Feeds byte patterns through the SHA-1 engine and compares the results with known digests, with
 * hashlib and with a script's model of the signature digest. A run goes through BeginDigest, any
 * number of ShaUpdate calls and ShaFinal on one job that points to its engine; full 16-word blocks
 * are hashed at once and the rest waits in the job. Digests of whole blocks equal standard SHA-1,
 * while leftover words are closed by a rule of their own. The choice between portable rounds and
 * processor instructions is shared by all engines, so the tests that change it leave the
 * instructions allowed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ShaEngine.h"
#include "TempFolder.h"

namespace {

using rvk::tools::BeginDigest;
using rvk::tools::ShaEngine;
using rvk::tools::ShaFinal;
using rvk::tools::ShaJob;
using rvk::tools::ShaUpdate;

// A DVD sector is exactly 32 blocks of 64 bytes. A CD sector is 36 blocks and 48 bytes, that is 12
// words over, so only every fourth CD sector ends on a block.
constexpr uint32_t kCdSector = 2352, kDvdSector = 2048;

// A linear congruential generator, so the same size and seed give the same bytes in each run. The
// top byte is taken because the low bits of such a generator repeat quickly; seed 1 starts with
// 0x3C.
std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525 + 1013904223;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// Keeps the leading zeros of each word, unlike FormatDigest, so the text has 40 digits and can be
// compared with the script's output.
std::string Hex(const ShaEngine& engine) {
    char text[41];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x", engine.H[0], engine.H[1], engine.H[2],
                  engine.H[3], engine.H[4]);
    return text;
}

// An engine and its job, started as a run starts them.
struct DigestRun {
    ShaEngine engine;
    ShaJob job;
    DigestRun() {
        // The engine must be set before BeginDigest, which starts the digest through the job.
        job.engine = &engine;
        BeginDigest(job);
    }
    // A copied job would still point to the first object's engine.
    DigestRun(const DigestRun&) = delete;
    void Update(const uint8_t* data, uint32_t words) {
        job.data = data;
        job.wordCount = words;
        ShaUpdate(job);
    }
};

// The digest of the bytes fed as the runs feed them: updates of chunkWords words each.
std::string DigestOnce(const std::vector<uint8_t>& bytes, uint32_t chunkWords) {
    DigestRun run;
    // Only whole words are fed, so the input size must be a multiple of 4; left-over bytes would
    // show up in the bit count check below.
    uint32_t words = static_cast<uint32_t>(bytes.size() / 4);
    for (uint32_t at = 0; at < words; at += chunkWords) {
        run.Update(bytes.data() + 4 * at, std::min(chunkWords, words - at));
        // An update leaves in wordCount what it could not hash yet. With CD sectors of 588 words
        // that is 12 after the first, then 8, 4 and 0.
        EXPECT_EQ(run.job.wordCount, run.job.pendingWords);
    }
    EXPECT_EQ(run.job.bitCount, 8ull * bytes.size());
    ShaFinal(run.job);
    return Hex(run.engine);
}

// The same with the portable rounds and, where the processor has them, its SHA-1
// instructions: both must give it.
std::string Digest(const std::vector<uint8_t>& bytes, uint32_t chunkWords) {
    ShaEngine::AllowShaInstructions(false);
    std::string portable = DigestOnce(bytes, chunkWords);
    // The call both allows the instructions and tells whether they can be used, so the comparison
    // is skipped on processors without them.
    if (ShaEngine::AllowShaInstructions(true)) {
        EXPECT_EQ(DigestOnce(bytes, chunkWords), portable) << "the SHA-1 instructions differ";
    }
    return portable;
}

// "sha1": hashlib's SHA-1 of the bytes; "rule": the script's model of the signature digest.
std::string Reference(const char* mode, const std::vector<uint8_t>& bytes) {
    rvk::test::TempFolder folder("rvk-signature");
    std::string path = folder.File("input");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto result = rvk::test::RunChild({RVK_PYTHON, RVK_SIGNATURE_REFERENCE, mode, path});
    EXPECT_EQ(result.code, 0) << result.output;
    return result.output.substr(0, result.output.find('\n'));
}

TEST(ShaEngine, CompressesTheFipsOneBlockMessage) {
    // "abc" padded by hand into its single block, with either form of the rounds.
    for (bool instructions : {false, true}) {
        ShaEngine::AllowShaInstructions(instructions);
        ShaEngine engine;
        engine.InitDigest();
        // The three letters followed by the single 1 bit of the padding. W[15] is the message
        // length of 24 bits, and the words between are expected to be zero already.
        engine.W[0] = 0x61626380;
        engine.W[15] = 24;
        engine.Transform();
        EXPECT_EQ(engine.FormatDigest(), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    }
    ShaEngine::AllowShaInstructions(true);
}

// The 250000 words are exactly 15625 blocks, so nothing is left over at the end. Updates of 1000
// and 17 words still leave words pending on the way, which tests joining them with the next
// update.
TEST(ShaEngine, MillionAIsStandardSha1) {
    std::vector<uint8_t> bytes(1000000, 'a');
    EXPECT_EQ(Digest(bytes, 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Digest(bytes, 17), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

struct Disc {
    uint32_t sectorBytes, sectors, sectorsPerRead;
};

TEST(ShaEngine, DvdsAndCdsOfFourSectorMultiplesAreStandardSha1) {
    for (Disc disc : {Disc{kDvdSector, 1, 16}, Disc{kDvdSector, 37, 16}, Disc{kDvdSector, 100, 7},
                      Disc{kCdSector, 4, 25}, Disc{kCdSector, 8, 1}, Disc{kCdSector, 12, 5},
                      Disc{kCdSector, 100, 25}}) {
        SCOPED_TRACE(std::to_string(disc.sectors) + " sectors of " +
                     std::to_string(disc.sectorBytes));
        auto bytes = Pattern(std::size_t(disc.sectorBytes) * disc.sectors, disc.sectors);
        std::string expected = Reference("sha1", bytes);
        EXPECT_EQ(Digest(bytes, disc.sectorBytes / 4 * disc.sectorsPerRead), expected);
        // The script's model is checked as well: on whole blocks it must agree with hashlib, or
        // the tests that rely on it alone would prove little.
        EXPECT_EQ(Reference("rule", bytes), expected);
    }
}

TEST(ShaEngine, FinalBlockRuleWhereItDiffersFromSha1) {
    // CDs whose sector count is not a multiple of 4 leave 12, 8 or 4 words pending.
    for (uint32_t sectors : {1u, 2u, 3u, 5u, 26u}) {
        SCOPED_TRACE(std::to_string(sectors) + " CD sectors");
        auto bytes = Pattern(std::size_t(kCdSector) * sectors, 100 + sectors);
        std::string model = Reference("rule", bytes);
        // Makes sure that the case is a real one, where plain SHA-1 would give another digest.
        EXPECT_NE(model, Reference("sha1", bytes));
        EXPECT_EQ(Digest(bytes, 588), model);
        EXPECT_EQ(Digest(bytes, 588 * 25), model);
    }
    // Every count of pending words, 1 to 15, alone and after whole blocks.
    for (uint32_t words = 1; words < 48; ++words) {
        // 16 and 32 words are whole blocks and have no leftover to close.
        if (words % 16 == 0) continue;
        SCOPED_TRACE(std::to_string(words) + " words");
        auto bytes = Pattern(4 * words, words);
        std::string model = Reference("rule", bytes);
        EXPECT_EQ(Digest(bytes, words), model);
        EXPECT_EQ(Digest(bytes, 5), model);
    }
}

TEST(ShaEngine, OneCdSectorEndsWithItsTwelveWordsTwoZerosAndTheLength) {
    auto bytes = Pattern(kCdSector, 7);
    DigestRun run;
    run.Update(bytes.data(), 588);
    ASSERT_EQ(run.job.pendingWords, 12u);
    ShaFinal(run.job);
    const ShaEngine& engine = run.engine;
    for (int i = 0; i < 12; ++i) {
        // The first 576 words are 36 full blocks; the tail starts behind them. Bytes enter a word
        // high byte first.
        const uint8_t* p = bytes.data() + 4 * (576 + i);
        EXPECT_EQ(engine.W[i], uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]) << i;
    }
    // Standard padding would put 0x80000000 into W[12]. The rule here sets no such bit and closes
    // with zeros and the length of 18816 bits.
    EXPECT_EQ(engine.W[12], 0u);
    EXPECT_EQ(engine.W[13], 0u);
    EXPECT_EQ(engine.W[14], 0u);
    EXPECT_EQ(engine.W[15], 8u * kCdSector);
}

TEST(ShaEngine, EveryRunStartsFromCleanCounters) {
    // A job left by an earlier run (pending words, a word count, a bit count, flags): a run
    // that hashes nothing closes to the digest of no bytes.
    auto bytes = Pattern(4 * 30);
    DigestRun run;
    // Of the 30 words one block is hashed and 14 stay pending, so the restart has both a changed
    // digest state and a leftover to clear.
    run.Update(bytes.data(), 30);
    ShaJob& job = run.job;
    const ShaEngine& engine = run.engine;
    job.abort = 1;
    job.completed = 1;
    BeginDigest(job);
    EXPECT_EQ(job.abort, 0u);
    EXPECT_EQ(job.completed, 0u);
    ShaFinal(job);
    // This is the standard SHA-1 of an empty message: without pending words the usual padding
    // applies.
    EXPECT_EQ(Hex(engine), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The same when the word count was set but never hashed.
    BeginDigest(job);
    // ShaFinal must go by the pending words, not by a word count that no ShaUpdate has taken up.
    job.wordCount = 9;
    ShaFinal(job);
    EXPECT_EQ(Hex(engine), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Each word is printed without padding, a zero word as a single "0": 0, 1, F, 10 and ABCDEF join
// to "01F10ABCDEF". The length varies from 5 to 40, and the words cannot be split apart again, so
// signatures are compared as text.
TEST(ShaEngine, TextFormDropsLeadingZerosOfEachWord) {
    struct Case {
        std::array<uint32_t, 5> h;
        const char* text;
    };
    for (const Case& c :
         {Case{{0, 1, 0xF, 0x10, 0xABCDEF}, "01F10ABCDEF"}, Case{{0, 0, 0, 0, 0}, "00000"},
          Case{{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
          Case{{0x0A0B0C0D, 0x00FF0000, 0x80000000, 0x9, 0x00000ABC},
               "A0B0C0DFF0000800000009ABC"}}) {
        ShaEngine engine;
        engine.H = c.h;
        EXPECT_EQ(engine.FormatDigest(), c.text);
    }
}

TEST(ShaEngine, TextOfARealDigestIsUpperCase) {
    auto bytes = Pattern(kCdSector * 3, 3);
    DigestRun run;
    run.Update(bytes.data(), 588 * 3);
    ShaFinal(run.job);
    std::string text = run.engine.FormatDigest();
    EXPECT_GE(text.size(), 5u);
    EXPECT_LE(text.size(), 40u);
    for (char ch : text)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'A' && ch <= 'F'))
            << text;
}

} // namespace
