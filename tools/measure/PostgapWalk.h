#pragma once
// The postgap of a recorded CD: the sectors without user data before the lead-out, found by
// reading back from it one raw sector at a time. Plain C++ over a sector reader.
#include <cstdint>
#include <functional>
#include <string>

namespace rvk::tools {

// One raw 2352-byte sector at an LBA, or null when the read failed.
using RawSectorRead = std::function<const uint8_t*(int64_t lba)>;

// Failed reads in a row after which the walk gives up.
inline constexpr int kPostgapMaxFailures = 100;

struct PostgapResult {
    bool readError = false; // the reads kept failing: no postgap found
    int sectors = 0;
};

// The header's mode byte marks a run-out block (both top bits set).
bool IsRunOutBlock(const uint8_t* sector);
// A non-zero byte in the user data: bytes 16 (24 in Mode 2) to 2063.
bool HoldsUserData(const uint8_t* sector);

// Walks back from leadOut (an LBA) to the last sector with user data. A failed read is skipped
// together with the sector before it. The walk also ends at lastTrackStart, the first sector
// of the session's last track: a track with no data at all is postgap from its start.
PostgapResult WalkPostgap(const RawSectorRead& read, int64_t leadOut, int64_t lastTrackStart);

// "Postgap = %d Sectors" with its pass (150 or more) or fail.
std::string PostgapText(int sectors);

} // namespace rvk::tools
