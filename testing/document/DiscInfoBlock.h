#pragma once
// The document's disc record: 128 bytes, little-endian, saved whole in both test files.
#include <cstdint>

#include "DiscCodes.h"

struct DiscInfoBlock {
    static constexpr uint32_t kSize = 128;

    uint8_t DiscPresent = 0;
    char UpcEan[14] = {}; // 13 digits and NUL
    uint8_t FirstTrack = 0;
    uint8_t LastTrack = 0;
    uint8_t TrackCount = 0;
    uint32_t SectorCount = 0;
    uint8_t Sessions = 0;
    uint32_t Reserved28 = 0; // zero in new data, kept from older files
    uint32_t Reserved32 = 0;
    uint16_t BlockSize = 0;
    uint8_t DiscType = 0;
    uint8_t RecordMode = 0;
    uint8_t AudioTracks = 0;
    uint8_t DataTracks = 0;
    uint32_t VerifyByteErrors = 0;
    int32_t PostgapSectors = 0;
    int32_t SkewSectors = 0;
    uint32_t ReadSpeed = 0;
    int64_t TestTime = 0; // seconds since 1970, UTC
    uint8_t DiscKind = 0;
    uint8_t CapacityMinutes = 0;
    uint8_t FileSystem = 0;
    uint8_t Bootable = 0;
    uint8_t Reserved72 = 0; // older files: an HFS flag
    uint8_t SessionIncomplete = 0;
    uint8_t SessionCount = 0;
    uint8_t QuickScanUsed = 0;
    char MediaId[48] = {};    // 47 characters and NUL
    uint32_t Reserved124 = 0; // older files: a Rock Ridge flag

    void Write(uint8_t out[kSize]) const;
    void Read(const uint8_t in[kSize]);
    void Clear() { *this = DiscInfoBlock{}; }
    // The ATIP's last lead-out minute as the record keeps it: 79 is stored as 80.
    void SetCapacityMinutes(uint8_t minutes) { CapacityMinutes = minutes == 79 ? 80 : minutes; }
};
