// Writes one DiscInfoBlock, TrackEntry and SessionEntry with known values, for a reader
// written independently of this code.
#include "DiscInfoBlock.h"
#include "SessionEntry.h"
#include "TrackEntry.h"

#include <cstdio>
#include <cstring>

// Exit status is 2 for a wrong argument count, 1 when the file cannot be opened, written or
// closed, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DiscInfoBlock d;
    d.DiscPresent = 1;
    std::strcpy(d.UpcEan, "0123456789012");
    d.FirstTrack = 1;
    d.LastTrack = 12;
    d.TrackCount = 12;
    d.SectorCount = 333000;
    d.Sessions = 2;
    d.BlockSize = 2352;
    d.DiscType = kDiscTypeCdR;
    d.RecordMode = kRecordTrackAtOnce;
    d.AudioTracks = 11;
    d.DataTracks = 1;
    // Four different bytes with the top bit set expose a reader that swaps byte order or takes the
    // value as signed.
    d.VerifyByteErrors = 0xDEADBEEF;
    d.PostgapSectors = -150;
    d.SkewSectors = -3;
    d.ReadSpeed = 4;
    d.TestTime = 0x0123456789ABLL;
    d.DiscKind = kDiscKindCdEnhanced;
    // Stored as 80, so that is the number the reader must expect.
    d.SetCapacityMinutes(79);
    d.FileSystem = kFileSystemJoliet;
    d.Bootable = 1;
    d.SessionIncomplete = 1;
    d.SessionCount = 2;
    d.QuickScanUsed = 1;
    std::strcpy(d.MediaId, "97m24s01f Example Media Ltd.");

    TrackEntry t;
    t.Start = 150;
    t.Length = 21000;
    t.Control = 4;
    t.Session = 2;
    t.DataMode = 1;
    t.SetIsrc("USRC17607839");

    SessionEntry s;
    s.Start = 150;
    s.DvdStart = 0x30000;
    s.DvdEnd = 0x230000;
    s.FirstTrack = 1;
    s.LastTrack = 11;
    s.TrackCount = 11;

    uint8_t bytes[DiscInfoBlock::kSize + TrackEntry::kSize + SessionEntry::kSize];
    // The records lie end to end in this order, each offset being the sum of the sizes before it.
    d.Write(bytes);
    t.Write(bytes + DiscInfoBlock::kSize);
    s.Write(bytes + DiscInfoBlock::kSize + TrackEntry::kSize);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    bool ok = std::fwrite(bytes, sizeof bytes, 1, f) == 1;
    // fclose is tested first so that it runs even after a failed write, and its result catches
    // buffered data that could not be flushed.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
