#pragma once
// The table of contents of one session from a READ TOC format 2 (full TOC) reply: a 4-byte
// header (length, first session, last session), then 11-byte entries (session, ADR/control,
// TNO, point, M, S, F, zero, PMIN, PSEC, PFRAME); the first three are the session's A0, A1
// and A2 entries.
#include <array>
#include <cstdint>
#include <optional>

#include "ByteSpan.h"
#include "DiscCodes.h"

namespace rvk::disc {

inline constexpr uint32_t kFullTocHeader = 4;
inline constexpr uint32_t kFullTocEntry = 11;

struct TocTrack {
    bool Present = false; // the reply holds an entry for this track
    uint32_t Start = 0;   // frames of the entry's P-time
    uint32_t Length = 0;  // frames to the next track's start or the lead-out
    uint8_t Control = 0;  // bit 2 set: data track
    uint8_t Session = 0;  // the entry's session byte
};

struct SessionToc {
    uint8_t DiscType = 0; // the A0 entry's PSEC byte, unclassified
    uint8_t FirstTrack = 0, LastTrack = 0, TrackCount = 0;
    uint32_t LeadOut = 0; // frames of the A2 entry's P-time
    uint32_t Start = 0;   // the first track's start
    uint8_t DataTracks = 0, AudioTracks = 0;
    std::array<TocTrack, kMaxTrack + 1> Tracks{}; // by track number; entry 0 unused
};

// The bytes of the reply the drive sent: its length word is believed only as far as the
// reply's buffer goes.
size_t FullTocBytes(Bytes reply);
// Entry index of the reply (0 = A0), or no bytes when it lies beyond them.
Bytes FullTocEntry(Bytes reply, uint32_t index);
// The sessions the header names, within 1 to 99.
uint8_t FullTocSessionCount(Bytes reply);
// The session, or nothing when its A0, A1 and A2 entries are not all there (nothing was read).
// Track numbers are taken within 1 to 99; in session 1 a CD-i disc's first track is 1.
std::optional<SessionToc> DecodeFullToc(Bytes reply, int session);
// True when the entry after the last track's is a B0 point: another session may follow.
bool FullTocOpensNextSession(Bytes reply, int lastTrack);

} // namespace rvk::disc
