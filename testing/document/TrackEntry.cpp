/*
 * Converts a track entry to and from its 40-byte record; Write and Read use the same offsets, so a
 * field moved in one must move in the other.
 */
#include "TrackEntry.h"

#include "ByteLayout.h"

#include <cstring>

using namespace rvk::ByteLayout;

void TrackEntry::Write(uint8_t out[kSize]) const {
    // Bytes 24 to 39 belong to no field and stay zero.
    std::memset(out, 0, kSize);
    PutU32(out, 0, Start);
    PutU32(out, 4, Length);
    PutU8(out, 8, Control);
    PutU8(out, 9, Session);
    PutU8(out, 10, DataMode);
    PutText(out, 11, sizeof Isrc, Isrc);
}

void TrackEntry::Read(const uint8_t in[kSize]) {
    Start = GetU32(in, 0);
    Length = GetU32(in, 4);
    Control = in[8];
    Session = in[9];
    DataMode = in[10];
    GetText(in, 11, sizeof Isrc, Isrc);
}

void TrackEntry::SetIsrc(const char* text) {
    std::memset(Isrc, 0, sizeof Isrc);
    if (text) std::memcpy(Isrc, text, strnlen(text, sizeof Isrc - 1));
}
