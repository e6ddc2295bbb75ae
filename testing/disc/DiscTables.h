#pragma once
// Fixed tables of disc identification: the makers of recordable CDs by their ATIP lead-in
// start, and the CD-Text genre names by code.
#include <cstdint>

struct AtipManufacturer {
    uint8_t minute, second, frame;
    const char* name;
};

inline constexpr int kAtipManufacturerCount = 104;
extern const AtipManufacturer AtipManufacturerTable[kAtipManufacturerCount];

inline constexpr int kCdTextGenreCount = 29;
extern const char* const CdTextGenres[kCdTextGenreCount];
