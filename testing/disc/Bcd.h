#pragma once
// Binary-coded decimal bytes and MSF times of the table of contents and the sub-channel.
#include <cstdint>

namespace rvk::disc {

// A byte that is not BCD keeps the formula's value: 0xA5 reads as 105, 0xFF as 165.
constexpr int BcdToBin(uint8_t b) {
    return (b & 15) + (b >> 4) * 10;
}

// Frames of an MSF time: (M * 60 + S) * 75 + F.
constexpr uint32_t MsfToFrames(int m, int s, int f) {
    return uint32_t((m * 60 + s) * 75 + f);
}

} // namespace rvk::disc
