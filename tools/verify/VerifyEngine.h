#pragma once
// Byte-for-byte verification of a copy against a master disc or an image: the record the
// worker shares with the view, the comparisons, the search for the start of the audio, the
// ranges compared and the worker's loop over two sector sources. Plain C++.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ImageLayout.h"

namespace rvk::verify {

inline constexpr uint32_t kBadBlockCount = 1023;
inline constexpr uint32_t kPatternLength = 10;
// The largest audio offset the comparison takes, in bytes.
inline constexpr int32_t kMaxOffsetBytes = 65535;
inline constexpr uint32_t kSyncBlocksPerRead = 16;
inline constexpr uint32_t kSyncBlockLimit = 500;

// What the worker and the view share. The worker writes the counters, the ring and the
// positions; the view reads them for display and sets abort.
struct VerifyContext {
    std::atomic<int> abort{0};
    std::atomic<uint32_t> byteErrors{0};
    std::atomic<uint32_t> blocksDone{0};
    std::atomic<uint32_t> currentBlock{0};
    std::atomic<uint32_t> ringIndex{0};
    std::array<std::atomic<uint32_t>, kBadBlockCount> ring{};

    // Writes a block address at the ring index, which wraps from 1022 to 0.
    void AddBadBlock(uint32_t block);
    void Reset();
};

// Counts the differing bytes of n blocks; every block with a difference is written into the
// ring as firstBlock + its index.
uint32_t CompareBlocks(const uint8_t* master, const uint8_t* copy, uint32_t n, uint32_t blockSize,
                       uint32_t firstBlock, VerifyContext& context);
// The same for audio shifted by shift bytes (|shift| below one block; positive: the copy's
// data are taken that much later in its buffer, negative: the master's). Both buffers hold
// n + 1 blocks.
uint32_t CompareAudioBlocksWithOffset(const uint8_t* master, const uint8_t* copy, uint32_t n,
                                      int32_t shift, uint32_t firstBlock, VerifyContext& context);

// The byte position of the first non-zero byte in blocks 2352-byte blocks, or -1; the ten bytes
// from there (fewer at the end of the data), zero-terminated, go into pattern.
int FindFirstNonZeroByte(const uint8_t* data, uint32_t blocks, char pattern[kPatternLength + 1]);
// The first byte position at which the ten bytes of the pattern stand, or -1.
int FindPattern(const uint8_t* data, uint32_t blocks, const char pattern[kPatternLength + 1]);
// The pattern stands at data as zero-terminated text compares: equal up to and including
// the first zero byte.
bool PatternAt(const uint8_t* data, size_t available, const char pattern[kPatternLength + 1]);

// The audio synchronisation over the two drives' CD-DA reads.
struct SyncReads {
    // Reads count blocks at lba; the bytes, or null with result set.
    std::function<const uint8_t*(uint32_t lba, uint32_t count, uint32_t&result)> copy, master;
};
enum class SyncEnd { Found, CopySilent, MasterNotFound, MasterRefused, ReadFailed };
struct SyncResult {
    SyncEnd end = SyncEnd::Found;
    int64_t copyOffset = 0;  // bytes from the copy's block 0 to its first sound
    int64_t masterBytes = 0; // bytes from the master's block 0 to the same sound
    int64_t Offset() const { return copyOffset - masterBytes; }
};
// Both sides searched, each within kSyncBlockLimit blocks; masterCount bounds a master read.
SyncResult SynchronizeAudio(SyncReads& reads, uint32_t masterCount);

// One stretch compared: the master's (or the image's) blocks from masterLba, the copy's from
// copyLba, count blocks, read as form; audio compares with the shift.
struct VerifyRegion {
    uint32_t masterLba = 0, copyLba = 0, count = 0;
    uint64_t imageBlock = 0; // image verification: the image block the region starts at
    image::ReadForm form = image::ReadForm::Raw;
    bool audio = false;
    int32_t shift = 0;
};

struct VerifyRange {
    uint32_t startAt = 0, stopAt = 0; // the test range, absolute
    bool discAtOnce = false;
    int32_t offsetBytes = 0;  // disc: the synchronised audio offset (copy − master)
    int64_t offsetBlocks = 0; // image: the "Copy Offset:" in blocks
    bool image = false;
};
struct VerifyPlan {
    std::vector<VerifyRegion> regions;
    uint64_t TotalBlocks() const;
    // Why the range cannot be compared; empty when it can.
    std::string refusal;
};
// The regions of a verification of the disc the layout describes.
VerifyPlan PlanVerify(const image::ImageLayout& layout, const image::DiscFacts& facts,
                      const VerifyRange& range);

// The worker's sources: the copy (the analyzer) and the master (another drive or the image).
struct VerifySources {
    // Reads count blocks at lba in the form; the bytes or null (result set).
    std::function<const uint8_t*(image::ReadForm, uint32_t lba, uint32_t count, uint32_t& result)>
        copy;
    // The master drive's read, or the image's read of count blocks at imageBlock: bytes or
    // null; for the image, got tells how many whole blocks were there.
    std::function<const uint8_t*(image::ReadForm, uint32_t lba, uint64_t imageBlock, uint32_t count,
                                 uint32_t& result, uint32_t& got)>
        master;
};
enum class VerifyEnd { Completed, Aborted, CopyFailed, MasterFailed, ImageEnded };
struct VerifyOutcome {
    VerifyEnd end = VerifyEnd::Completed;
    uint32_t result = 0;        // the failed read's result
    uint64_t imageEndBlock = 0; // where the image ended
};
// Runs the plan: dvd reads 16 blocks at a time, else 25; audio regions one block more.
VerifyOutcome RunVerify(const VerifyPlan& plan, bool dvd, bool image, VerifySources& sources,
                        VerifyContext& context);

// The document's result: 4 aborted, 3 bytes differ, 2 passed.
uint32_t VerifyStatusOf(const VerifyOutcome& outcome, uint32_t byteErrors, bool aborted);
// The progress, at most 100, 0 for nothing to compare.
float VerifyPercent(uint32_t done, uint64_t total);

} // namespace rvk::verify
