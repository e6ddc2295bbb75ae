/*
 * Works out by elapsed time how far a blank scan has come and keeps its result table. Start clears
 * the table, Advance hands back the blocks finished since the last call, and the caller samples
 * the disc and stores each pair with SetEntry. There is no locking here, so the caller must
 * serialize the calls.
 */
#include "BlankScan.h"

#include <algorithm>

namespace rvk::emulator {

int32_t BlankScan::BlockLengthFor(bool dvd, int layers) {
    if (!dvd) return kCdBlock;
    return layers > 1 ? kDvdLargeBlock : kDvdBlock;
}

// The division rounds down: a CD scan from LBA 9000 starts at entry 9150 / 4500 = 2.
size_t BlankScan::FirstEntryFor(bool dvd, int32_t start, int32_t blockLength) {
    int64_t address = int64_t(start) + (dvd ? 0 : kCdAddressOffset);
    return address > 0 && blockLength > 0 ? size_t(address / blockLength) : 0;
}

void BlankScan::Start(int32_t start, int32_t end, int32_t blockLength, size_t firstEntry,
                      uint64_t nowMs) {
    std::fill(m_results.begin(), m_results.end(), 0);
    m_running = true;
    m_start = start;
    m_end = end;
    m_blockLength = blockLength > 0 ? blockLength : kCdBlock;
    m_firstEntry = firstEntry;
    m_position = 0;
    m_lastMs = nowMs;
    m_blocksDone = 0;
}

std::vector<BlankScan::Block> BlankScan::Advance(uint64_t nowMs, double sectorsPerSecond) {
    std::vector<Block> finished;
    if (!m_running) return finished;
    // Both end sectors are scanned, hence the 1.
    double length = double(int64_t(m_end) - m_start + 1);
    if (nowMs > m_lastMs && sectorsPerSecond > 0)
        m_position =
            std::min(length, m_position + double(nowMs - m_lastMs) / 1000.0 * sectorsPerSecond);
    m_lastMs = std::max(m_lastMs, nowMs);
    // Only whole blocks count, so a shorter rest at the end yields no entry. At 75 sectors a
    // second a CD block takes 60 seconds.
    size_t whole = size_t(m_position / m_blockLength);
    for (; m_blocksDone < whole; ++m_blocksDone) {
        int64_t blockStart = int64_t(m_start) + int64_t(m_blocksDone) * m_blockLength;
        finished.push_back({m_firstEntry + m_blocksDone, int32_t(blockStart + m_blockLength / 2)});
    }
    if (m_position >= length) m_running = false;
    return finished;
}

void BlankScan::SetEntry(size_t entry, uint8_t tracking, uint8_t focus) {
    if (entry >= kMaxEntries) return;
    // Pairs follow the 8 header bytes: entry 3 goes to bytes 14 and 15.
    m_results[kFirstEntry + 2 * entry] = std::max<uint8_t>(tracking, 1);
    m_results[kFirstEntry + 2 * entry + 1] = focus;
}

std::vector<uint8_t> BlankScan::Reply() const {
    return m_results;
}

} // namespace rvk::emulator
