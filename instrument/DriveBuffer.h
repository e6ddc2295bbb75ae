#pragma once
// The 64 KiB transfer buffer each drive object takes from the ASPI manager.
#include <cstdint>

#include "aspi/Aspi.h"

namespace rvk {

inline constexpr uint32_t kTransferBufferSize = 65536;

// Asks the manager for the zero-filled buffer; shows "Cannot allocate memory" and leaves the
// pointer null when it cannot be had.
uint8_t* AcquireTransferBuffer(ASPI32BUFF& request);
// Gives it back ("Cannot free ASPI buffer" when that fails); nothing to do without one.
void ReleaseTransferBuffer(ASPI32BUFF& request, uint8_t*& buffer);

// Big-endian fields of command blocks.
inline void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void PutBe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint32_t GetBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace rvk
