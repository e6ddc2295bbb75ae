#pragma once
// How a CD was written (disc at once, track at once, packets, session at once), from two
// sectors: one in the pregap of the first track probed, one just before its lead-out.
#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace rvk::disc {

struct RecordModeFacts {
    uint8_t DiscKind = 0, SessionCount = 0, Sessions = 0, SessionIncomplete = 0;
    struct Session {
        uint32_t FirstTrackStart = 0, LeadOut = 0;
        bool EndsWithData = false; // its last track is a data track
    };
    Session First, Second;
};

// The sector in the pregap and the one before the lead-out to read; sessions of the CD
// Enhanced and session kinds probe the second session, counted from the first track.
uint32_t PregapSector(const RecordModeFacts& facts);
uint32_t RunOutSector(const RecordModeFacts& facts);

// The packet kind a packet track descriptor in the pregap sector names, if any.
std::optional<uint8_t> PacketRecordMode(Bytes pregapSector);
// The mode of a disc without a packet descriptor, from the sector before the lead-out (none:
// its read failed): a run-out block or no block there is Track-at-Once.
uint8_t RecordModeOf(const RecordModeFacts& facts, std::optional<Bytes> runOutSector);

} // namespace rvk::disc
