/*
 * Turns a session entry into its 16 saved bytes and back; both directions must keep the same
 * offsets.
 */
#include "SessionEntry.h"

#include "ByteLayout.h"

#include <cstring>

using namespace rvk::ByteLayout;

void SessionEntry::Write(uint8_t out[kSize]) const {
    // Byte 15 belongs to no field, so this leaves it zero.
    std::memset(out, 0, kSize);
    PutU32(out, 0, Start);
    PutU32(out, 4, DvdStart);
    PutU32(out, 8, DvdEnd);
    PutU8(out, 12, FirstTrack);
    PutU8(out, 13, LastTrack);
    PutU8(out, 14, TrackCount);
}

void SessionEntry::Read(const uint8_t in[kSize]) {
    Start = GetU32(in, 0);
    DvdStart = GetU32(in, 4);
    DvdEnd = GetU32(in, 8);
    FirstTrack = in[12];
    LastTrack = in[13];
    TrackCount = in[14];
}
