/*
 * Turns a disc layout and a test range into regions, then reads both sides in chunks and counts
 * the bytes that differ. PlanVerify settles start addresses, counts and the audio shift
 * beforehand, so RunVerify only has to advance both sides in step. SynchronizeAudio is a separate
 * step that finds how far apart the same sound lies on the two discs, the distance an audio plan
 * needs. Totals, position and bad blocks go into a VerifyContext of atomics, so another thread can
 * read them during the run and stop it between two reads.
 */
#include "VerifyEngine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rvk::verify {

using image::ReadForm;

namespace {
constexpr uint32_t kAudioBlock = 2352;
constexpr uint32_t kIllegalRequest = 0x50000;
} // namespace

// The load and the store of the index are separate steps, so only one thread may add blocks. The
// entry is written before the index moves on, so a reader that sees the new index also finds the
// entry. Once the ring is full, the oldest entry is overwritten.
void VerifyContext::AddBadBlock(uint32_t block) {
    const uint32_t at = ringIndex.load();
    ring[at].store(block);
    ringIndex.store(at + 1 >= kBadBlockCount ? 0 : at + 1);
}

// Clears abort as well, so a stop requested before this call is lost. The fields are cleared one
// by one, and a reader may see some old and some new values meanwhile.
void VerifyContext::Reset() {
    abort = 0;
    byteErrors = 0;
    blocksDone = 0;
    currentBlock = 0;
    ringIndex = 0;
    for (auto& entry : ring)
        entry = 0;
}

uint32_t CompareBlocks(const uint8_t* master, const uint8_t* copy, uint32_t n, uint32_t blockSize,
                       uint32_t firstBlock, VerifyContext& context) {
    uint32_t total = 0;
    for (uint32_t b = 0; b < n; ++b) {
        // Widened before the multiplication, so a large block index cannot overflow 32 bits.
        const uint8_t* m = master + size_t(b) * blockSize;
        const uint8_t* c = copy + size_t(b) * blockSize;
        uint32_t differ = 0;
        for (uint32_t i = 0; i < blockSize; ++i)
            differ += m[i] != c[i];
        // A block enters the ring once, however many of its bytes differ.
        if (differ) context.AddBadBlock(firstBlock + b);
        total += differ;
    }
    return total;
}

uint32_t CompareAudioBlocksWithOffset(const uint8_t* master, const uint8_t* copy, uint32_t n,
                                      int32_t shift, uint32_t firstBlock, VerifyContext& context) {
    // Only one side's start moves. With n = 25 and shift = 100, master bytes 0 to 58799 meet copy
    // bytes 100 to 58899, which reach into the copy's 26th block. Differences are still filed
    // under the copy's block number, counted from firstBlock.
    const uint8_t* m = master + (shift < 0 ? -shift : 0);
    const uint8_t* c = copy + (shift > 0 ? shift : 0);
    return CompareBlocks(m, c, n, kAudioBlock, firstBlock, context);
}

int FindFirstNonZeroByte(const uint8_t* data, uint32_t blocks, char pattern[kPatternLength + 1]) {
    const size_t size = size_t(blocks) * kAudioBlock;
    for (size_t i = 0; i < size; ++i) {
        if (!data[i]) continue;
        // Sound that starts 4 bytes before the end gives 4 pattern bytes, and the remaining 7 of
        // the 11 become zero.
        const size_t n = std::min<size_t>(kPatternLength, size - i);
        std::memcpy(pattern, data + i, n);
        std::memset(pattern + n, 0, kPatternLength + 1 - n);
        return int(i);
    }
    pattern[0] = 0;
    return -1;
}

bool PatternAt(const uint8_t* data, size_t available, const char pattern[kPatternLength + 1]) {
    // Ten bytes at most, as the copy's ten bytes and their terminating zero are compared.
    for (size_t i = 0; i < kPatternLength; ++i) {
        const uint8_t want = uint8_t(pattern[i]);
        // Checked before data[i] is touched, so running out of data before the pattern ends is no
        // match, not a read past the buffer.
        if (i >= available) return false;
        if (data[i] != want) return false;
        // A zero inside the pattern ends the comparison as a match: for 12 00 34 only 12 00 has to
        // stand at data.
        if (want == 0) return true;
    }
    return true;
}

int FindPattern(const uint8_t* data, uint32_t blocks, const char pattern[kPatternLength + 1]) {
    const size_t size = size_t(blocks) * kAudioBlock;
    const uint8_t first = uint8_t(pattern[0]);
    // The first byte serves as a quick filter before the full comparison. A pattern starting with
    // zero would match the first zero byte, so callers pass one taken from a non-zero byte.
    for (size_t i = 0; i < size; ++i)
        if (data[i] == first && PatternAt(data + i, size - i, pattern)) return int(i);
    return -1;
}

SyncResult SynchronizeAudio(SyncReads& reads, uint32_t masterCount) {
    SyncResult sync;
    char pattern[kPatternLength + 1] = {};
    // The copy: the first sound from its block 0.
    for (uint32_t lba = 0;;) {
        uint32_t result = 0;
        const uint8_t* data = reads.copy(lba, kSyncBlocksPerRead, result);
        if (!data) return sync.end = SyncEnd::ReadFailed, sync;
        // Whole reads are counted: 31 reads cover 496 blocks and are searched, while the 32nd
        // brings lba to 512, above 500, and ends the search unexamined.
        lba += kSyncBlocksPerRead;
        // Bounded as the master's search is, and checked the same way: before the read counts.
        if (lba > kSyncBlockLimit) return sync.end = SyncEnd::CopySilent, sync;
        const int at = FindFirstNonZeroByte(data, kSyncBlocksPerRead, pattern);
        if (at >= 0) {
            sync.copyOffset += at;
            break;
        }
        // A silent read adds 16 * 2352 = 37632 bytes. Sound at byte 10 of the third read therefore
        // gives 2 * 37632 + 10 = 75274.
        sync.copyOffset += int64_t(kSyncBlocksPerRead) * kAudioBlock;
    }
    // The master: the same sound, at its first sound or anywhere in its reads.
    const uint32_t n = std::clamp<uint32_t>(masterCount, 1, kSyncBlocksPerRead);
    // The clamp keeps n at 1 or more even for a masterCount of 0. Otherwise lba would stand still
    // and the limit could never end this loop.
    for (uint32_t lba = 0;;) {
        uint32_t result = 0;
        const uint8_t* data = reads.master(lba, n, result);
        if (!data)
            return sync.end =
                       result == kIllegalRequest ? SyncEnd::MasterRefused : SyncEnd::ReadFailed,
                   sync;
        lba += n;
        if (lba > kSyncBlockLimit) return sync.end = SyncEnd::MasterNotFound, sync;
        char first[kPatternLength + 1];
        const int at = FindFirstNonZeroByte(data, n, first);
        if (at >= 0) {
            // The first sound is tried alone first. If something else sounds earlier on the
            // master, the whole read is searched for the pattern.
            if (PatternAt(data + at, size_t(n) * kAudioBlock - size_t(at), pattern)) {
                sync.masterBytes += at;
                return sync;
            }
            const int hit = FindPattern(data, n, pattern);
            if (hit >= 0) {
                sync.masterBytes += hit;
                return sync;
            }
        }
        // Reached after silence and after sound that did not match, so masterBytes stays the
        // distance from block 0 to the start of the next read.
        sync.masterBytes += int64_t(n) * kAudioBlock;
    }
}

uint64_t VerifyPlan::TotalBlocks() const {
    uint64_t total = 0;
    for (const VerifyRegion& r : regions)
        total += r.count;
    return total;
}

VerifyPlan PlanVerify(const image::ImageLayout& layout, const image::DiscFacts& facts,
                      const VerifyRange& range) {
    VerifyPlan plan;
    if (layout.Regions().empty()) return plan.refusal = "Start must be less than Stop", plan;
    // CD addresses count from the first track; DVD addresses stay as they are.
    const uint32_t base = facts.dvd ? 0 : facts.firstTrackStart;
    // Addresses before the base become 0 instead of wrapping to huge unsigned values.
    auto rel = [base](uint32_t lba) { return lba > base ? lba - base : 0; };
    const uint32_t sessionEnd = rel(facts.firstLeadOut);
    const uint32_t first = rel(range.startAt);
    const uint32_t last = std::min(rel(range.stopAt), sessionEnd);
    if (first >= last) return plan.refusal = "Start must be less than Stop", plan;
    // The end is exclusive, and one block more is left out unless the disc is disc-at-once: 0 to
    // 1000 gives 999 blocks, or 1000 with discAtOnce.
    const uint32_t lessOne = range.discAtOnce ? 0 : 1;
    const bool two = layout.Regions().size() > 1;
    // A two-session disc compares its whole first session from the first block.
    const uint32_t end = two ? sessionEnd : last;
    uint32_t count = end - first >= lessOne ? end - first - lessOne : 0;

    VerifyRegion r1;
    r1.form = layout.Regions()[0].form;
    r1.audio = r1.form == ReadForm::Cdda;
    r1.masterLba = r1.copyLba = first;
    if (range.image) {
        // Signed 64-bit arithmetic lets a negative start be caught before the cast. Only the copy
        // side moves: with first 0, end 1000 and an offset of 10, the copy starts at 10 and count
        // drops from 999 to 990.
        const int64_t start = int64_t(first) + range.offsetBlocks;
        if (start < 0 || start >= int64_t(end))
            return plan.refusal = "Offset too large; cannot proceed", plan;
        r1.copyLba = uint32_t(start);
        count = std::min<uint32_t>(count, end - r1.copyLba);
    } else if (r1.audio) {
        // The later stream starts k blocks later and k fewer blocks are compared; the reads
        // of one block more hold the rest of the shift, and none passes the range.
        const uint32_t offset = uint32_t(std::abs(range.offsetBytes));
        // For 5000 bytes k is 2 and shift is 296. A positive offset moves the copy two blocks on,
        // a negative one the master. Over 0 to 1000 count becomes 997, so the last read with its
        // extra block ends exactly at 1000.
        const uint32_t k = offset / kAudioBlock;
        const int32_t shift = int32_t(offset % kAudioBlock);
        uint32_t room = end - first >= 1 ? end - first - 1 : 0;
        count = std::min(count, room);
        count = count > k ? count - k : 0;
        if (range.offsetBytes > 0) r1.copyLba += k, r1.shift = shift;
        if (range.offsetBytes < 0) r1.masterLba += k, r1.shift = -shift;
    }
    r1.count = count;
    plan.regions.push_back(r1);
    if (two) {
        const image::ImageRegion& second = layout.Regions()[1];
        // audio stays false here, so the second session is compared without any shift.
        VerifyRegion r2;
        r2.masterLba = r2.copyLba = second.lba;
        r2.count = second.count;
        r2.form = second.form;
        // The image holds the second session right after the whole first one.
        r2.imageBlock = sessionEnd - first;
        plan.regions.push_back(r2);
    }
    return plan;
}

VerifyOutcome RunVerify(const VerifyPlan& plan, bool dvd, bool image, VerifySources& sources,
                        VerifyContext& context) {
    VerifyOutcome outcome;
    const uint32_t perRead = dvd ? 16 : 25;
    for (const VerifyRegion& region : plan.regions) {
        uint32_t copyLba = region.copyLba, masterLba = region.masterLba, remaining = region.count;
        uint64_t imageBlock = region.imageBlock;
        const uint32_t size = image::BlockSizeOf(region.form);
        const bool shifted = region.audio && !image;
        // The abort flag is looked at once per read, so a read under way is finished and compared
        // before the run stops.
        while (remaining > 0 && !context.abort) {
            const uint32_t n = std::min(remaining, perRead);
            const uint32_t reads = shifted ? n + 1 : n;
            // got starts as the full count, so a master source that leaves it alone counts as
            // having delivered everything.
            uint32_t result = 0, got = reads;
            // This pointer is still used after the master's read, so the two sources must not
            // share a buffer.
            const uint8_t* copy = sources.copy(region.form, copyLba, reads, result);
            if (!copy) {
                outcome.end = VerifyEnd::CopyFailed, outcome.result = result;
                return outcome;
            }
            const uint8_t* master =
                sources.master(region.form, masterLba, imageBlock, reads, result, got);
            if (!master || got < n) {
                // An image that yields 10 of 25 blocks has those 10 compared and counted, and got
                // = 0 compares nothing. A drive that delivers too little falls through to
                // MasterFailed.
                if (image && master) {
                    // What the image holds is compared; its end is the end of the run.
                    context.byteErrors += CompareBlocks(master, copy, got, size, copyLba, context);
                    context.blocksDone += got;
                    context.currentBlock = copyLba + got;
                    outcome.end = VerifyEnd::ImageEnded, outcome.imageEndBlock = imageBlock + got;
                    return outcome;
                }
                outcome.end = VerifyEnd::MasterFailed, outcome.result = result;
                return outcome;
            }
            const uint32_t differ =
                shifted
                    ? CompareAudioBlocksWithOffset(master, copy, n, region.shift, copyLba, context)
                    : CompareBlocks(master, copy, n, size, copyLba, context);
            context.byteErrors += differ;
            context.blocksDone += n;
            // A shifted read fetched n + 1 blocks but advances by n, so its extra block is read
            // again as the first of the next read.
            copyLba += n, masterLba += n, imageBlock += n, remaining -= n;
            context.currentBlock = copyLba;
        }
        if (context.abort) break;
    }
    // An abort set during the very last read still ends as Aborted, even though all blocks were
    // compared. Failed reads and an ended image have returned earlier and keep their own end.
    if (context.abort) outcome.end = VerifyEnd::Aborted;
    return outcome;
}

uint32_t VerifyStatusOf(const VerifyOutcome& outcome, uint32_t byteErrors, bool aborted) {
    // Any end but Completed gives 4, including an image that ended early without a single
    // difference.
    if (aborted || outcome.end != VerifyEnd::Completed) return 4;
    return byteErrors ? 3 : 2;
}

float VerifyPercent(uint32_t done, uint64_t total) {
    if (total == 0) return 0;
    // Calculated in double and capped before narrowing, so a done above total still gives 100.
    return float(std::min(100.0, double(done) / double(total) * 100.0));
}

} // namespace rvk::verify
