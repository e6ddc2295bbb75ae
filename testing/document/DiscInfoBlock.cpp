/*
 * Turns the disc record into its 128-byte file image and back, one field at a time at fixed
 * offsets, so the file layout doesn't depend on how the compiler pads the struct. Write and Read
 * mirror each other: an offset or width changed in one must change in the other, or files already
 * saved are misread.
 */
#include "DiscInfoBlock.h"

#include "ByteLayout.h"

#include <cstring>

using namespace rvk::ByteLayout;

void DiscInfoBlock::Write(uint8_t out[kSize]) const {
    // No field covers bytes 18-19, 25-27 and 42-43; clearing first makes them zero instead of
    // whatever the buffer held.
    std::memset(out, 0, kSize);
    PutU8(out, 0, DiscPresent);
    PutText(out, 1, sizeof UpcEan, UpcEan);
    PutU8(out, 15, FirstTrack);
    PutU8(out, 16, LastTrack);
    PutU8(out, 17, TrackCount);
    PutU32(out, 20, SectorCount);
    PutU8(out, 24, Sessions);
    PutU32(out, 28, Reserved28);
    PutU32(out, 32, Reserved32);
    PutU16(out, 36, BlockSize);
    PutU8(out, 38, DiscType);
    PutU8(out, 39, RecordMode);
    PutU8(out, 40, AudioTracks);
    PutU8(out, 41, DataTracks);
    PutU32(out, 44, VerifyByteErrors);
    // The cast keeps the sign bits: -150 is stored as 0xFFFFFF6A, and Read's cast to int32_t gives
    // -150 again.
    PutU32(out, 48, uint32_t(PostgapSectors));
    PutU32(out, 52, uint32_t(SkewSectors));
    PutU32(out, 56, ReadSpeed);
    // Eight bytes at 60, not a multiple of eight, so copying the struct whole would not give this
    // layout.
    PutU64(out, 60, uint64_t(TestTime));
    PutU8(out, 68, DiscKind);
    PutU8(out, 69, CapacityMinutes);
    PutU8(out, 70, FileSystem);
    PutU8(out, 71, Bootable);
    PutU8(out, 72, Reserved72);
    PutU8(out, 73, SessionIncomplete);
    PutU8(out, 74, SessionCount);
    PutU8(out, 75, QuickScanUsed);
    PutText(out, 76, sizeof MediaId, MediaId);
    PutU32(out, 124, Reserved124);
}

void DiscInfoBlock::Read(const uint8_t in[kSize]) {
    DiscPresent = in[0];
    GetText(in, 1, sizeof UpcEan, UpcEan);
    FirstTrack = in[15];
    LastTrack = in[16];
    TrackCount = in[17];
    SectorCount = GetU32(in, 20);
    Sessions = in[24];
    Reserved28 = GetU32(in, 28);
    Reserved32 = GetU32(in, 32);
    BlockSize = GetU16(in, 36);
    DiscType = in[38];
    RecordMode = in[39];
    AudioTracks = in[40];
    DataTracks = in[41];
    VerifyByteErrors = GetU32(in, 44);
    PostgapSectors = int32_t(GetU32(in, 48));
    SkewSectors = int32_t(GetU32(in, 52));
    ReadSpeed = GetU32(in, 56);
    TestTime = int64_t(GetU64(in, 60));
    DiscKind = in[68];
    CapacityMinutes = in[69];
    FileSystem = in[70];
    Bootable = in[71];
    Reserved72 = in[72];
    SessionIncomplete = in[73];
    SessionCount = in[74];
    QuickScanUsed = in[75];
    GetText(in, 76, sizeof MediaId, MediaId);
    Reserved124 = GetU32(in, 124);
}
