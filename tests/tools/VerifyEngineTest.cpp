// The comparisons, the audio search, the ranges and the worker loop of verification over
// byte fixtures and fake sector sources.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "VerifyEngine.h"

using namespace rvk::verify;
using rvk::image::DiscFacts;
using rvk::image::ImageLayout;
using rvk::image::ReadForm;

namespace {

// Copies the entries below ringIndex, so it shows the whole list as long as fewer than 1023 blocks
// were added. After a wrap it would return just the entries written since, which is why the wrap
// test reads the slots directly.
std::vector<uint32_t> Ring(const VerifyContext& c) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < c.ringIndex; ++i)
        out.push_back(c.ring[i]);
    return out;
}

// The byte count and the block list are checked apart: two flipped bytes in block 1 and one in
// block 3 give 3 errors but two entries. The entries are the block's index plus the first block
// number passed in, so 100 gives 101 and 103.
TEST(VerifyCompare, CountsBytesAndListsBlocksPlainAndShifted) {
    std::vector<uint8_t> master(4 * 2352), copy;
    for (size_t i = 0; i < master.size(); ++i)
        master[i] = uint8_t(i * 13 + 7);
    copy = master;
    copy[2352 + 5] ^= 1, copy[2352 + 9] ^= 1, copy[3 * 2352] ^= 0xFF;
    VerifyContext c;
    EXPECT_EQ(CompareBlocks(master.data(), copy.data(), 4, 2352, 100, c), 3u);
    EXPECT_EQ(Ring(c), (std::vector<uint32_t>{101, 103}));

    // The copy 300 bytes later, the master 300 bytes later: the same data compare equal.
    for (int32_t shift : {300, -300, 2351, 0}) {
        // A positive shift means the copy holds the stream that many bytes later, a negative one
        // the master. 2351 is the largest shift within a block, and 0 must behave like the plain
        // comparison.
        SCOPED_TRACE(shift);
        // Four blocks are allocated for three compared: the shifted side is read up to 3 * 2352 +
        // 2351 bytes, which reaches into the fourth.
        std::vector<uint8_t> m(4 * 2352), k(4 * 2352);
        const size_t s = size_t(std::abs(shift));
        for (size_t i = 0; i + s < m.size(); ++i) {
            // i * 31 alone repeats every 256 bytes; adding i / 700 breaks that period, so a
            // comparison at a wrong shift does not match by accident.
            const uint8_t v = uint8_t(i * 31 + i / 700);
            (shift >= 0 ? m[i] : k[i]) = v;
            (shift >= 0 ? k[i + s] : m[i + s]) = v;
        }
        // One context serves both comparisons. The first finds nothing and leaves the ring empty,
        // so the second must leave exactly one entry, 50 + 1.
        VerifyContext d;
        EXPECT_EQ(CompareAudioBlocksWithOffset(m.data(), k.data(), 3, shift, 0, d), 0u);
        (shift >= 0 ? k : m)[s + 2352 + 1] ^= 4; // block 1 of the shifted stream
        EXPECT_EQ(CompareAudioBlocksWithOffset(m.data(), k.data(), 3, shift, 50, d), 1u);
        EXPECT_EQ(Ring(d), std::vector<uint32_t>{51});
    }
}

// The ring has 1023 slots, 0 to 1022. Of the 1025 blocks added, 0 to 1022 fill it, then 1023
// overwrites slot 0 and 1024 slot 1. The index therefore stands at 2 while slot 1022 still holds
// its first value.
TEST(VerifyCompare, TheRingWrapsAfter1023Entries) {
    VerifyContext c;
    for (uint32_t i = 0; i < 1025; ++i)
        c.AddBadBlock(i);
    EXPECT_EQ(c.ringIndex.load(), 2u);
    EXPECT_EQ(c.ring[0].load(), 1023u);
    EXPECT_EQ(c.ring[1].load(), 1024u);
    EXPECT_EQ(c.ring[1022].load(), 1022u);
}

TEST(VerifySearch, FirstSoundAndPattern) {
    std::vector<uint8_t> data(3 * 2352, 0);
    // The fourth byte is zero on purpose: the sound goes on behind it, but the pattern is handled
    // as text and stops there.
    const uint8_t sound[] = {5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15};
    std::memcpy(data.data() + 2352 + 17, sound, sizeof sound);
    char pattern[11];
    // The position is a byte offset from the start of the data, not a block number: one silent
    // block plus 17 bytes. The call also fills the pattern that the search below uses.
    EXPECT_EQ(FindFirstNonZeroByte(data.data(), 3, pattern), 2352 + 17);
    EXPECT_EQ(std::string(pattern), "\x05\x06\x07"); // a zero byte ends the text
    EXPECT_EQ(FindPattern(data.data(), 3, pattern), 2352 + 17);
    // With a count of one block the search must stay inside the first, silent block, although
    // sound follows in the same buffer.
    EXPECT_EQ(FindFirstNonZeroByte(data.data(), 1, pattern), -1);
    // A single 9 does occur in the data, so a search that settled for the first matching byte
    // would wrongly succeed here.
    const char absent[11] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0};
    EXPECT_EQ(FindPattern(data.data(), 3, absent), -1);
    // At the very end fewer than ten bytes are there.
    std::vector<uint8_t> tail(2352, 0);
    tail[2350] = 1, tail[2351] = 2;
    EXPECT_EQ(FindFirstNonZeroByte(tail.data(), 1, pattern), 2350);
    // Its zero byte lies past the data: no match there.
    EXPECT_EQ(FindPattern(tail.data(), 1, pattern), -1);
}

// A stream of noise after silence, read by two drives whose reads start `lead` bytes apart.
struct FakeAudio {
    int64_t silenceBytes;
    int64_t masterLead; // the master's reads start this many bytes later in the stream
    std::vector<uint8_t> buffer;
    uint8_t ByteAt(int64_t at) const {
        // This also covers positions before the stream: with a lead of -4 the master's block 0
        // starts at -4 and begins with four zero bytes.
        if (at < silenceBytes) return 0;
        uint64_t z = uint64_t(at) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // Setting the lowest bit keeps noise from ever being zero, so the first nonzero byte lies
        // exactly at silenceBytes.
        return uint8_t((z ^ (z >> 31)) | 1);
    }
    // The result points into this object's buffer and holds until its next Read. Copy and master
    // therefore need an object each, or one read would overwrite the other.
    const uint8_t* Read(int64_t from, uint32_t count) {
        buffer.resize(size_t(count) * 2352);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = ByteAt(from + int64_t(i));
        return buffer.data();
    }
};

TEST(VerifySearch, SynchronisationFindsTheOffsetBothWaysAndGivesUpAfter500Blocks) {
    struct Case {
        int64_t silence, masterLead;
        SyncEnd end;
    };
    // In the first case the copy's sound starts at byte 200000 and the master's at 200000 - 65532
    // = 134468; the difference is the offset. In the fourth the master's first byte is already
    // 10000 bytes into the sound, so the copy's pattern never appears. In the last the sound
    // starts in block 501, past the search limit.
    const Case cases[] = {
        {200000, 4 * 16383, SyncEnd::Found},     // the master's reads start 65532 bytes later
        {30000, -12000, SyncEnd::Found},         // the master's start earlier
        {0, -4, SyncEnd::Found},                 // no silence on the copy
        {30000, 40000, SyncEnd::MasterNotFound}, // the master starts after the sound began
        {501 * 2352 + 100, 0, SyncEnd::CopySilent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masterLead);
        FakeAudio copy{c.silence, 0, {}}, master{c.silence, c.masterLead, {}};
        SyncReads reads;
        reads.copy = [&](uint32_t lba, uint32_t n, uint32_t&) {
            return copy.Read(int64_t(lba) * 2352, n);
        };
        reads.master = [&](uint32_t lba, uint32_t n, uint32_t&) {
            return master.Read(int64_t(lba) * 2352 + c.masterLead, n);
        };
        const SyncResult r = SynchronizeAudio(reads, 1000);
        EXPECT_EQ(r.end, c.end);
        if (c.end == SyncEnd::Found) EXPECT_EQ(r.Offset(), c.masterLead);
    }
    // A master that refuses CD-DA reads.
    FakeAudio copy{100, 0, {}};
    SyncReads reads;
    reads.copy = [&](uint32_t lba, uint32_t n, uint32_t&) { return copy.Read(lba * 2352, n); };
    // A refusal is a null pointer together with a result code. The copy has sound from byte 100,
    // so the search gets past the copy and reaches the master.
    reads.master = [](uint32_t, uint32_t, uint32_t& result) -> const uint8_t* {
        result = 0x50000;
        return nullptr;
    };
    EXPECT_EQ(SynchronizeAudio(reads, 100).end, SyncEnd::MasterRefused);
}

// Positions here count from 150 for logical block 0: a start of 150 becomes block 0 in the plan,
// and the second session's 21550 becomes 21400.
DiscFacts Facts(uint8_t kind) {
    DiscFacts f;
    f.discKind = kind;
    f.firstTrackStart = 150;
    f.firstLeadOut = 10150;
    f.secondStart = 21550;
    f.secondLeadOut = 25000;
    return f;
}

TEST(VerifyPlan, RangesOffsetsAndRefusals) {
    struct Case {
        const char* name;
        uint8_t kind;
        VerifyRange range;
        std::vector<VerifyRegion> regions; // masterLba, copyLba, count, imageBlock
        const char* refusal;
    };
    // The defaults describe an unshifted region at the start of the image, so a case spells out
    // just what differs.
    auto R = [](uint32_t m, uint32_t c, uint32_t n, int32_t shift = 0, uint64_t ib = 0) {
        VerifyRegion r;
        r.masterLba = m, r.copyLba = c, r.count = n, r.shift = shift, r.imageBlock = ib;
        return r;
    };
    // Without DAO the last block is left out: 5150 - 1150 gives 3999. Offsets split into whole
    // blocks and a rest: 65532 = 27 * 2352 + 2028 moves the copy by 27 blocks and leaves 10000 - 1
    // - 27 = 9972. A negative offset moves the master instead: -12000 is 5 blocks and -240. On the
    // CD Enhanced disc the stop is cut to the second lead-out, and its second region starts at
    // image block 10000, since the image omits the gap between the sessions.
    const Case cases[] = {
        {"data, DAO", 2, {150, 10150, true}, {R(0, 0, 10000)}, ""},
        {"data", 2, {1150, 5150, false}, {R(1000, 1000, 3999)}, ""},
        {"audio +1 sample", 1, {150, 10150, false, 4}, {R(0, 0, 9999, 4)}, ""},
        {"audio +588", 1, {150, 10150, false, 2352}, {R(0, 1, 9998, 0)}, ""},
        {"audio +16383", 1, {150, 10150, false, 65532}, {R(0, 27, 9972, 2028)}, ""},
        {"audio -3000", 1, {150, 10150, false, -12000}, {R(5, 0, 9994, -240)}, ""},
        {"audio DAO keeps a block", 1, {150, 10150, true, 0}, {R(0, 0, 9999, 0)}, ""},
        {"CD Enhanced",
         16,
         {150, 30000, false},
         {R(0, 0, 9999), R(21400, 21400, 3449, 0, 10000)},
         ""},
        {"empty", 2, {5000, 5000, false}, {}, "Start must be less than Stop"},
        {"reversed", 2, {6000, 5000, false}, {}, "Start must be less than Stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiscFacts f = Facts(c.kind);
        const VerifyPlan plan = PlanVerify(ImageLayout::ForDisc(f), f, c.range);
        EXPECT_EQ(plan.refusal, c.refusal);
        // This must be an ASSERT: the loop below indexes both lists with one counter.
        ASSERT_EQ(plan.regions.size(), c.regions.size());
        for (size_t i = 0; i < c.regions.size(); ++i) {
            EXPECT_EQ(plan.regions[i].masterLba, c.regions[i].masterLba) << i;
            EXPECT_EQ(plan.regions[i].copyLba, c.regions[i].copyLba) << i;
            EXPECT_EQ(plan.regions[i].count, c.regions[i].count) << i;
            EXPECT_EQ(plan.regions[i].shift, c.regions[i].shift) << i;
            EXPECT_EQ(plan.regions[i].imageBlock, c.regions[i].imageBlock) << i;
            // No read, one block more for audio, passes the session.
            const uint32_t reach = std::max(plan.regions[i].masterLba, plan.regions[i].copyLba) +
                                   plan.regions[i].count + (plan.regions[i].audio ? 1 : 0);
            // The bound of 10000 is the first session's length in blocks, so it applies to the
            // first region; a second one lies far beyond it.
            if (i == 0) EXPECT_LE(reach, 10000u);
        }
    }
    // The image: the typed block offset moves the copy's start; off the disc it is refused.
    const DiscFacts f = Facts(2);
    VerifyRange image{150, 10150, true};
    image.image = true;
    image.offsetBlocks = 20;
    EXPECT_EQ(PlanVerify(ImageLayout::ForDisc(f), f, image).regions[0].copyLba, 20u);
    // -1 would start the copy before block 0, and 10000 below would start it at the lead-out with
    // nothing left to compare.
    image.offsetBlocks = -1;
    EXPECT_EQ(PlanVerify(ImageLayout::ForDisc(f), f, image).refusal,
              "Offset too large; cannot proceed");
    image.offsetBlocks = 10000;
    EXPECT_EQ(PlanVerify(ImageLayout::ForDisc(f), f, image).refusal,
              "Offset too large; cannot proceed");
}

TEST(VerifyRun, DifferencesTruncatedImagesFailuresAndProgress) {
    // A disc of 3000 data blocks whose copy differs at 100 (2 bytes) and 2500 (1 byte).
    auto block = [](uint32_t lba, uint8_t* out) {
        for (int i = 0; i < 2352; ++i)
            out[i] = uint8_t(lba * 7 + i);
    };
    // The buffers live outside the two sources because the pointers these return must stay valid
    // while the blocks are compared, and they are separate so that neither read overwrites the
    // other.
    std::vector<uint8_t> mbuf, cbuf;
    uint64_t imageBlocks = 3000;
    VerifySources s;
    s.copy = [&](ReadForm, uint32_t lba, uint32_t n, uint32_t& result) -> const uint8_t* {
        // The comma expression stores the failure code and returns null in one statement.
        if (lba + n > 3000) return result = 0x50000, nullptr;
        cbuf.resize(n * 2352);
        for (uint32_t i = 0; i < n; ++i)
            block(lba + i, &cbuf[i * 2352]);
        // The differences are tied to the disc block, not to the place in the buffer, so they
        // appear once however the run divides its reads.
        for (uint32_t i = 0; i < n; ++i) {
            if (lba + i == 100) cbuf[i * 2352 + 3] ^= 1, cbuf[i * 2352 + 2000] ^= 1;
            if (lba + i == 2500) cbuf[i * 2352] ^= 0x80;
        }
        return cbuf.data();
    };
    s.master = [&](ReadForm, uint32_t lba, uint64_t ib, uint32_t n, uint32_t&,
                   uint32_t& got) -> const uint8_t* {
        // got tells how many of the n blocks the image really holds, down to 0 past its end. The
        // comparison before the subtraction keeps the unsigned difference from wrapping. The
        // buffer is filled in full all the same, so the run has to go by got.
        got = uint32_t(std::min<uint64_t>(n, imageBlocks > ib ? imageBlocks - ib : 0));
        mbuf.resize(n * 2352);
        for (uint32_t i = 0; i < n; ++i)
            block(lba + i, &mbuf[i * 2352]);
        return mbuf.data();
    };
    VerifyPlan plan;
    VerifyRegion r;
    r.count = 2999;
    plan.regions = {r};
    // The same differences must be found whether the master is a drive or an image.
    for (bool image : {false, true}) {
        SCOPED_TRACE(image);
        VerifyContext c;
        const VerifyOutcome o = RunVerify(plan, false, image, s, c);
        EXPECT_EQ(o.end, VerifyEnd::Completed);
        EXPECT_EQ(c.byteErrors.load(), 3u);
        EXPECT_EQ(Ring(c), (std::vector<uint32_t>{100, 2500}));
        EXPECT_EQ(c.blocksDone.load(), 2999u);
        // Status 3 stands for a completed run with differences. The runs below that end early give
        // 4 even with an error count of 0.
        EXPECT_EQ(VerifyStatusOf(o, c.byteErrors, false), 3u);
    }
    // An image that ends early: its blocks are compared, then the run ends with its end.
    imageBlocks = 1010;
    VerifyContext c;
    VerifyOutcome o = RunVerify(plan, false, true, s, c);
    EXPECT_EQ(o.end, VerifyEnd::ImageEnded);
    EXPECT_EQ(o.imageEndBlock, 1010u);
    EXPECT_EQ(c.blocksDone.load(), 1010u);
    EXPECT_EQ(VerifyStatusOf(o, 0, false), 4u);
    // A failed copy read: aborted; a stop between reads: aborted, nothing more read.
    plan.regions[0].count = 3010;
    // Raised along with the region's count so that the master still has every block and the copy,
    // which ends at 3000, is the one that fails.
    imageBlocks = 3010;
    VerifyContext d;
    o = RunVerify(plan, false, false, s, d);
    EXPECT_EQ(o.end, VerifyEnd::CopyFailed);
    EXPECT_EQ(o.result, 0x50000u);
    EXPECT_EQ(VerifyStatusOf(o, 0, false), 4u);
    VerifyContext e;
    // Set before the run starts, so the loop has to look at it before its first read; blocksDone
    // staying 0 shows that.
    e.abort = 1;
    EXPECT_EQ(RunVerify(plan, false, false, s, e).end, VerifyEnd::Aborted);
    EXPECT_EQ(e.blocksDone.load(), 0u);
    // Progress never passes 100 and is 0 with nothing to compare.
    EXPECT_EQ(VerifyPercent(50, 100), 50.0f);
    EXPECT_EQ(VerifyPercent(150, 100), 100.0f);
    EXPECT_EQ(VerifyPercent(5, 0), 0.0f);
}

} // namespace
