#pragma once
// One table-of-contents entry: 40 bytes, little-endian, saved as part of the track table.
#include <cstdint>

struct TrackEntry {
    static constexpr uint32_t kSize = 40;

    uint32_t Start = 0;  // frames of the entry's P-time, (M*60 + S)*75 + F
    uint32_t Length = 0; // frames to the next start or the session's lead-out
    uint8_t Control = 0; // bit 2 set: data track
    uint8_t Session = 0;
    uint8_t DataMode = 0; // only in entry 0 of row 0
    char Isrc[13] = {};

    void Write(uint8_t out[kSize]) const;
    void Read(const uint8_t in[kSize]);
    void SetIsrc(const char* text);
};

// 99 sessions of 101 entries: entry t is track t (1-99), entry 100 the session's lead-out,
// entry 0 of row 0 carries DataMode.
inline constexpr int kTableSessions = 99;
inline constexpr int kTrackEntriesPerSession = 101;
inline constexpr int kLeadOutEntry = 100;
using TrackTableRows = TrackEntry[kTableSessions][kTrackEntriesPerSession];
