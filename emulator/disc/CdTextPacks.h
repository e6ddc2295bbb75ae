#pragma once
// CD-Text of a disc as the 18-byte packs of the lead-in: type, track, sequence number,
// block and character position, 12 text bytes, CRC-16.
#include "CdDisc.h"

#include <cstdint>
#include <vector>

namespace rvk::emulator {

class CdTextPacks {
public:
    static constexpr size_t kPackSize = 18;
    static constexpr size_t kMaxPacks = 256;

    // The packs one after another (empty when the disc has no CD-Text).
    static std::vector<uint8_t> Build(const CdDisc& disc);
};

} // namespace rvk::emulator
