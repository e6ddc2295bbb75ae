/*
 * Accumulates DVD parity counts block by block and turns them into a 52-byte measurement reply.
 * Add folds in each block by sum or by maximum, as the mode says; TakeReply writes the fields at
 * fixed offsets and restarts the count in the same mode. Nothing here locks, so threads sharing a
 * counter must serialise their calls.
 */
#include "ParityCounter.h"

#include <algorithm>

namespace rvk::emulator {
namespace {

void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint64_t value, size_t width) {
    uint64_t top = width == 2 ? 0xFFFF : 0xFFFFFFFF;
    // Saturates instead of wrapping: 70000 in two bytes goes out as FF FF, where plain truncation
    // would give 11 70.
    value = std::min(value, top);
    for (size_t i = 0; i < width; ++i)
        out[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

} // namespace

void ParityCounter::Reset(ParityMode mode) {
    *this = ParityCounter();
    m_mode = mode;
}

void ParityCounter::Add(const ParityCounts& block) {
    switch (m_mode) {
    case ParityMode::Off:
        return;
    case ParityMode::Sum8:
        m_piBytes += block.piBytes;
        m_poBytes += block.poBytes;
        m_uncorrectable += block.uncorrectable;
        return;
    case ParityMode::Sum1:
        m_piBytes = std::max<uint64_t>(m_piBytes, block.piBytes);
        m_poBytes = std::max<uint64_t>(m_poBytes, block.poBytes);
        m_piFailures = std::max<uint64_t>(m_piFailures, block.piFailures);
        m_poFailures = std::max<uint64_t>(m_poFailures, block.poFailures);
        m_uncorrectable = std::max<uint64_t>(m_uncorrectable, block.uncorrectable);
        return;
    }
}

std::vector<uint8_t> ParityCounter::TakeReply() {
    std::vector<uint8_t> reply(kReplyLength, 0);
    PutBigEndian(reply, 18, m_uncorrectable, 2);
    // Fields the mode does not fill keep the vector's initial zero; in Off the whole reply is
    // zero.
    if (m_mode == ParityMode::Sum8) {
        PutBigEndian(reply, 36, m_piBytes, 4);
        PutBigEndian(reply, 40, m_poBytes, 4);
    } else if (m_mode == ParityMode::Sum1) {
        PutBigEndian(reply, 20, m_piBytes, 4);
        PutBigEndian(reply, 24, m_poBytes, 4);
        PutBigEndian(reply, 36, m_piFailures, 4);
        PutBigEndian(reply, 40, m_poFailures, 4);
    }
    Reset(m_mode);
    return reply;
}

} // namespace rvk::emulator
