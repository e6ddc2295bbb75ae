#pragma once
// One session: 16 bytes, little-endian, saved as part of the session table.
#include <cstdint>

struct SessionEntry {
    static constexpr uint32_t kSize = 16;

    uint32_t Start = 0;    // CD: start of the first track; DVD: the session's track size
    uint32_t DvdStart = 0; // DVD: start of the session's track
    uint32_t DvdEnd = 0;   // DVD: start + size
    uint8_t FirstTrack = 0;
    uint8_t LastTrack = 0;
    uint8_t TrackCount = 0;

    void Write(uint8_t out[kSize]) const;
    void Read(const uint8_t in[kSize]);
};
