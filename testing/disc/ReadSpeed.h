#pragma once
// The test speed a disc is read at: the drive's top speeds only where the disc bears them.
#include <cstdint>

#include "ByteSpan.h"

namespace rvk::disc {

struct ReadSpeedFacts {
    bool Dvd = false;
    uint32_t SpeedIndex = 0; // the speed chosen
    uint8_t DiscKind = 0, DataMode = 0;
    uint8_t DiscType = 0; // DVD: the current profile
    Bytes PhysicalFormat; // DVD: the physical format information, its header counted
};

// The speed index to read at.
uint32_t ChooseReadSpeed(const ReadSpeedFacts& facts);

} // namespace rvk::disc
