#pragma once
// Sector addresses: logical block addresses, minute:second:frame times and BCD bytes.
#include <cstdint>

namespace rvk::emulator {

inline constexpr int32_t kFramesPerSecond = 75;
inline constexpr int32_t kFramesPerMinute = 60 * kFramesPerSecond;
// Absolute time of LBA 0 (the two-second pregap of track 1).
inline constexpr int32_t kMsfOffset = 150;

struct Msf {
    uint8_t m = 0, s = 0, f = 0;
};

inline uint8_t ToBcd(unsigned value) {
    return uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

// The absolute time of an LBA; the lead-in's negative addresses below -150 wrap as on a disc.
inline Msf MsfOfLba(int32_t lba) {
    int32_t frames = lba + kMsfOffset;
    if (frames < 0) frames += 100 * kFramesPerMinute;
    return {uint8_t(frames / kFramesPerMinute), uint8_t(frames / kFramesPerSecond % 60),
            uint8_t(frames % kFramesPerSecond)};
}

// A length or relative time in frames as minute:second:frame.
inline Msf MsfOfFrames(int32_t frames) {
    if (frames < 0) frames = -frames;
    return {uint8_t(frames / kFramesPerMinute), uint8_t(frames / kFramesPerSecond % 60),
            uint8_t(frames % kFramesPerSecond)};
}

} // namespace rvk::emulator
