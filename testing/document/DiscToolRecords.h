#pragma once
// Records the disc tools write into the document.
#include <cstdint>

// One violation found by the ISO 9660 check.
struct IsoError {
    uint32_t Sector = 0;
    uint32_t BytePosition = 0;
    uint32_t Kind = 0;
};
inline constexpr int kIsoErrorCount = 100;

// Blocks in which verification found differences, written round-robin.
inline constexpr int kBadBlockCount = 1023;
