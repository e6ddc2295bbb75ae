#pragma once
// The DVD parity counters between two read-outs. Sum8 sums the blocks read since the last
// read-out (PI and PO errors are the PI and PO byte counts summed); Sum1 keeps each field's
// worst block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AnalyzerHooks.h"

namespace rvk::emulator {

enum class ParityMode : uint8_t { Off, Sum8, Sum1 };

class ParityCounter {
public:
    static constexpr size_t kReplyLength = 52;

    // Starts afresh in the mode; Off counts nothing.
    void Reset(ParityMode mode);
    ParityMode Mode() const { return m_mode; }
    void Add(const ParityCounts& block);
    // The 52-byte reply of what was counted since the last read-out; the count starts again.
    std::vector<uint8_t> TakeReply();

private:
    ParityMode m_mode = ParityMode::Off;
    uint64_t m_piBytes = 0, m_poBytes = 0, m_piFailures = 0, m_poFailures = 0;
    uint64_t m_uncorrectable = 0;
};

} // namespace rvk::emulator
