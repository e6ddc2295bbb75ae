#pragma once
// What kind of disc a table of contents and an ATIP describe.
#include <cstdint>
#include <optional>

#include "Atip.h"

namespace rvk::disc {

struct DiscFacts {
    uint8_t DiscType = 0; // the A0 entry's disc-type byte
    uint8_t DiscKind = 0; // 8 for several sessions, 64 for a blank disc, else 0
    uint8_t DataTracks = 0, TrackCount = 0;
    uint8_t FirstTrackControl = 0; // of the first track of session 1
};

struct DiscClass {
    uint8_t DiscType = 0, DiscKind = 0;
    // From a whole ATIP: its last lead-out minute, as the drive gives it.
    std::optional<uint8_t> CapacityMinutes;
    // A blank disc with an ATIP has the blank file system.
    bool BlankFileSystem = false;
};

// DiscType and DiscKind by the tracks and the disc-type byte; a recordable disc is a CD-R or
// CD-RW by its ATIP whatever it holds. A byte of no known form leaves a one-session disc of
// data tracks only as the facts were.
DiscClass ClassifyDisc(const DiscFacts& facts, const Atip& atip);

} // namespace rvk::disc
