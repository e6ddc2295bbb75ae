#pragma once
// The values that describe a disc, as the document's disc record keeps them.
#include <cstdint>

// Tracks 1 to 99, sessions 1 to 99.
inline constexpr int kMaxTrack = 99;
inline constexpr int kMaxSession = 99;

// DiscType values.
enum : uint8_t {
    kDiscTypeCdDa = 1,
    kDiscTypeCdRom = 2,
    kDiscTypeCdRomXa = 3,
    kDiscTypeCdI = 4,
    kDiscTypeCdR = 5,
    kDiscTypeCdRw = 6,
    kDiscTypeDvd = 64,
};

// DiscKind bits.
enum : uint8_t {
    kDiscKindAudio = 1,
    kDiscKindData = 2,
    kDiscKindMixedMode = 4,
    kDiscKindMultiSession = 8,
    kDiscKindCdEnhanced = 16,
    kDiscKindAudioSessions = 32,
    kDiscKindBlank = 64,
    kDiscKindDataSessions = 128,
};

// The kinds whose sessions a test runs as passes of their own, one after the other.
constexpr bool TestsSessionByPass(uint8_t kind) {
    return kind == kDiscKindMultiSession || kind == kDiscKindCdEnhanced ||
           kind == kDiscKindAudioSessions || kind == kDiscKindDataSessions;
}

// FileSystem values.
enum : uint8_t {
    kFileSystemIso9660 = 2,
    kFileSystemJoliet = 4,
    kFileSystemHfs = 8,
    kFileSystemIsoHfs = 10,
    kFileSystemJolietHfs = 12,
    kFileSystemDvdVideo = 16,
    kFileSystemRockRidge = 32,
    kFileSystemBlank = 64,
};

// RecordMode values.
enum : uint8_t {
    kRecordUnknown = 0,
    kRecordDiscAtOnce = 1,
    kRecordTrackAtOnce = 2,
    kRecordVariablePacket = 3,
    kRecordFixedPacket = 4,
    kRecordSessionAtOnce = 5,
    kRecordNotTested = 255,
};

namespace rvk::disc {

// The disc-type byte of the A0 entry, in the form of the analyzer (3, 4) or of standard drives
// (0x20, 0x10).
constexpr bool IsXaDiscTypeByte(uint8_t t) {
    return t == 3 || t == 0x20;
}
constexpr bool IsCdiDiscTypeByte(uint8_t t) {
    return t == 4 || t == 0x10;
}

} // namespace rvk::disc
