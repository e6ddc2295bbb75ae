#pragma once
// The drive's focus and tracking scan of a blank disc. It runs at the drive's read speed from
// the start address to the end address (the last sector scanned) and yields one (tracking,
// focus) pair per whole block. Entry k of the results belongs to the k-th block of the block
// length counted from address 0 of the disc's time: on CD that is 150 sectors before LBA 0, so
// a scan from LBA s starts at entry (s + 150) / 4500; on DVD at entry s / length. That is where
// the program's sample position starts (its start address before it takes the 150 off).
// Entries before the scan's first stay 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk::emulator {

class BlankScan {
public:
    static constexpr size_t kReplyLength = 208;
    static constexpr size_t kFirstEntry = 8;
    static constexpr size_t kMaxEntries = (kReplyLength - kFirstEntry) / 2;
    static constexpr int32_t kCdBlock = 4500;
    // LBA 0 of a CD is address 150 of its time.
    static constexpr int32_t kCdAddressOffset = 150;
    static constexpr int32_t kDvdBlock = 25600;
    static constexpr int32_t kDvdLargeBlock = 51200;

    // A block whose scan has ended: its entry index and the sector to sample it at.
    struct Block {
        size_t entry = 0;
        int32_t sampleLba = 0;
    };

    // The block length of a disc: 4500 on CD; on DVD 51200 sectors on two layers, else 25600
    // (as the program counts its progress).
    static int32_t BlockLengthFor(bool dvd, int layers);

    // The entry of a scan's first block.
    static size_t FirstEntryFor(bool dvd, int32_t start, int32_t blockLength);

    // Clears the results and starts over (start <= end); the first block is entry firstEntry.
    void Start(int32_t start, int32_t end, int32_t blockLength, size_t firstEntry, uint64_t nowMs);
    // Brings the scan up to nowMs at the given speed and hands back the blocks just finished.
    std::vector<Block> Advance(uint64_t nowMs, double sectorsPerSecond);
    // Ends the scan where it stands (Advance first to count the time until now).
    void Stop() { m_running = false; }
    bool Running() const { return m_running; }

    // tracking is stored as at least 1: a 0 would end the list.
    void SetEntry(size_t entry, uint8_t tracking, uint8_t focus);
    std::vector<uint8_t> Reply() const;

private:
    bool m_running = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_blockLength = kCdBlock;
    size_t m_firstEntry = 0;
    double m_position = 0; // sectors scanned since the start
    uint64_t m_lastMs = 0;
    size_t m_blocksDone = 0;
    std::vector<uint8_t> m_results = std::vector<uint8_t>(kReplyLength, 0);
};

} // namespace rvk::emulator
