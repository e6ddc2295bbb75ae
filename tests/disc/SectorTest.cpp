// The file system and the recording mode from the sectors a drive returned.
#include "DiscCodes.h"
#include "FileSystem.h"
#include "RecordMode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace rvk::disc;

namespace {

using Sector = std::vector<uint8_t>;

// Copies exactly n bytes, with no terminator added and no bounds check, so at + n must stay within
// the sector. The explicit length lets callers write text with zero bytes inside it.
void Put(Sector& s, size_t at, const char* text, size_t n) {
    std::memcpy(s.data() + at, text, n);
}

// A primary descriptor with the volume identifier and the "CD001" of its standard.
Sector Primary(const char* id) {
    Sector s(2048, 0);
    s[0] = 1;
    Put(s, 1, "CD001", 5);
    Put(s, 40, id, std::strlen(id));
    return s;
}

Sector Supplementary(uint8_t level) {
    Sector s(2048, 0);
    s[0] = 2;
    Put(s, 1, "CD001", 5);
    // Bytes 88 to 90 are the escape sequence; Joliet is marked by 0x25 0x2F followed by 0x40, 0x43
    // or 0x45 for its three levels.
    s[88] = 0x25, s[89] = 0x2F, s[90] = level;
    return s;
}

TEST(FileSystem, DescriptorOfARawSectorByItsMode) {
    Sector raw(kRawSectorSize, 0);
    raw[15] = 1;
    // Different types are planted at the two possible starts of the data, so the type that comes
    // back shows which offset was used: 16 after a Mode 1 header, 24 where Mode 2 adds an 8-byte
    // subheader.
    raw[16] = 1, raw[24] = 2;
    RawDescriptor d = DescriptorOfRawSector(raw);
    EXPECT_EQ(d.DataMode, 0x10);
    EXPECT_EQ(d.Descriptor.size(), kVolumeDescriptorSize);
    EXPECT_EQ(DescriptorType(d.Descriptor), 1);
    raw[15] = 2;
    d = DescriptorOfRawSector(raw);
    EXPECT_EQ(d.DataMode, 0x20);
    EXPECT_EQ(DescriptorType(d.Descriptor), 2);
    // A short reply gives what it has, and no type beyond it.
    d = DescriptorOfRawSector(Bytes(raw.data(), 20));
    // The mode byte still says 2, so the data would start at 24, beyond the 20 bytes given.
    EXPECT_EQ(d.Descriptor.size(), 0u);
    EXPECT_EQ(DescriptorType(d.Descriptor), 0);
}

TEST(FileSystem, PartitionMapAndBootRecord) {
    Sector raw(kRawSectorSize, 0);
    // The offset is 16 header bytes, two 512-byte blocks and 48 bytes into the map entry: 16 +
    // 1024 + 48 = 1088. Ten bytes are copied so that the name's closing zero at 1097 is there too.
    Put(raw, 1088, "Apple_HFS", 10);
    EXPECT_TRUE(NamesHfsPartition(raw));
    raw[1097] = 'X'; // the name goes on
    EXPECT_FALSE(NamesHfsPartition(raw));
    EXPECT_FALSE(NamesHfsPartition(Bytes(raw.data(), 1090)));

    Sector boot(2048, 0);
    // The text has 23 characters, so with its zero it fills bytes 7 to 30. The blank put into byte
    // 30 below makes the name run on and no longer match.
    Put(boot, 7, "EL TORITO SPECIFICATION", 24);
    EXPECT_TRUE(IsElToritoBootRecord(boot));
    boot[0] = 1;
    EXPECT_FALSE(IsElToritoBootRecord(boot)); // only in a boot record
    boot[0] = 0, boot[30] = ' ';
    EXPECT_FALSE(IsElToritoBootRecord(boot));
}

TEST(FileSystem, IsoJolietAndHfsByTheDescriptors) {
    struct Case {
        const char* name;
        Sector primary, supplementary;
        uint8_t found, expected;
    };
    // An all-zero sector has type 0, so it counts as neither a primary nor a supplementary
    // descriptor.
    const Sector none(2048, 0);
    // Without a primary descriptor the file system found earlier is returned as it was, even
    // beside a Joliet descriptor. An earlier DVD-Video result outlasts plain ISO 9660 but gives
    // way to Joliet.
    const Case cases[] = {
        {"ISO 9660", Primary("A"), none, 0, kFileSystemIso9660},
        {"Joliet level 1", Primary("A"), Supplementary(0x40), 0, kFileSystemJoliet},
        {"Joliet level 2", Primary("A"), Supplementary(0x43), 0, kFileSystemJoliet},
        {"Joliet level 3", Primary("A"), Supplementary(0x45), 0, kFileSystemJoliet},
        {"other escape", Primary("A"), Supplementary(0x41), 0, kFileSystemIso9660},
        {"ISO and HFS", Primary("A"), none, kFileSystemHfs, kFileSystemIsoHfs},
        {"Joliet and HFS", Primary("A"), Supplementary(0x45), kFileSystemHfs, kFileSystemJolietHfs},
        {"DVD-Video stays", Primary("A"), none, kFileSystemDvdVideo, kFileSystemDvdVideo},
        {"DVD-Video with Joliet", Primary("A"), Supplementary(0x40), kFileSystemDvdVideo,
         kFileSystemJoliet},
        {"no primary", none, Supplementary(0x40), kFileSystemHfs, kFileSystemHfs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeFileSystem(c.primary, c.supplementary, c.found), c.expected) << c.name;
}

TEST(FileSystem, VolumeFieldsOfThePrimaryDescriptor) {
    const std::pair<const char*, const char*> ids[] = {
        {"DATA_TEST                       ", "DATA_TEST"},
        {"TWO WORDS   ", "TWO WORDS"},
        {"", ""},
        {"EXACTLY_THIRTY_TWO_CHARACTERS_XY", "EXACTLY_THIRTY_TWO_CHARACTERS_XY"},
    };
    for (const auto& [field, id] : ids)
        EXPECT_EQ(VolumeIdentifier(Primary(field)), id);
    // The field ends at its 32nd byte even when the next one is not zero.
    Sector pvd = Primary("EXACTLY_THIRTY_TWO_CHARACTERS_XY");
    // The identifier takes bytes 40 to 71, so this is the first byte after it.
    pvd[72] = 'Z';
    EXPECT_EQ(VolumeIdentifier(pvd), "EXACTLY_THIRTY_TWO_CHARACTERS_XY");
    // Up to a zero byte, trailing blanks cut.
    Put(pvd, 40, "AB  \0CD", 7);
    // The zero byte ends the text at "AB  " before the blanks are cut, and the "CD" after it is
    // ignored.
    EXPECT_EQ(VolumeIdentifier(pvd), "AB");

    pvd[128] = 0x00, pvd[129] = 0x08; // both-endian: little-endian first
    pvd[130] = 0x08, pvd[131] = 0x00;
    EXPECT_EQ(LogicalBlockSize(pvd), 2048);
    // The address is little-endian too, so 12 34 56 00 reads as 0x563412. Cut at 160 bytes, only
    // 12 34 remain and the missing high bytes count as zero, giving 0x3412.
    pvd[158] = 0x12, pvd[159] = 0x34, pvd[160] = 0x56, pvd[161] = 0x00;
    EXPECT_EQ(RootDirectoryAddress(pvd), 0x563412u);
    EXPECT_EQ(RootDirectoryAddress(Bytes(pvd.data(), 160)), 0x3412u);
}

TEST(FileSystem, VideoFolderInTheRootDirectory) {
    // The name is found at any of these offsets, not just at a record's usual place; at 2039 it
    // ends one byte before the sector does. One byte less than the whole name must not match.
    for (size_t at : {size_t(0), size_t(67), size_t(2039)}) {
        Sector root(2048, 0);
        Put(root, at, "VIDEO_TS", 8);
        EXPECT_TRUE(HoldsVideoFolder(root)) << at;
        EXPECT_FALSE(HoldsVideoFolder(Bytes(root.data(), at + 7))) << at; // cut short
    }
    Sector root(2048, 0);
    Put(root, 67, "AUDIO_TS", 8);
    EXPECT_FALSE(HoldsVideoFolder(root));
}

// A one-session disc of one data track from 00:02:00 to the lead-out at 10:00:00.
RecordModeFacts OneSession(uint8_t kind = kDiscKindData) {
    RecordModeFacts f;
    f.DiscKind = kind;
    f.SessionCount = f.Sessions = 1;
    // Both times are in frames of 75 a second: 2 seconds are 150 and 10 minutes are 45000. The
    // last value says that the session ends with a data track.
    f.First = {150, 45000, true};
    return f;
}

TEST(RecordMode, SectorsProbed) {
    RecordModeFacts f = OneSession();
    // The address is 150 - 150 - 8 = -8, kept as an unsigned value that wraps, so the expected
    // value is cast the same way.
    EXPECT_EQ(PregapSector(f), uint32_t(-8)); // before the disc's first address
    EXPECT_EQ(RunOutSector(f), 45000u - 150 - 1);
    // The session kinds with two sessions probe the second, counted from the first track.
    f.DiscKind = kDiscKindCdEnhanced;
    f.SessionCount = f.Sessions = 2;
    f.Second = {30000, 60000, true};
    // The first track's start is subtracted, not the second session's: 30000 - 150 - 8 = 29842.
    // The run-out is the last sector before the lead-out, 60000 - 150 - 1 = 59849.
    EXPECT_EQ(PregapSector(f), 30000u - 150 - 8);
    EXPECT_EQ(RunOutSector(f), 60000u - 150 - 1);
    // A plain multi-session disc is probed in its first session.
    f.DiscKind = kDiscKindMultiSession;
    EXPECT_EQ(PregapSector(f), uint32_t(-8));
    EXPECT_EQ(RunOutSector(f), 45000u - 150 - 1);
}

TEST(RecordMode, PacketDescriptorInThePregap) {
    struct Case {
        size_t tdiAt, kindAt;
        uint8_t kindByte;
        std::optional<uint8_t> mode;
    };
    // The tag may stand at 16 or 24 and the kind byte at 25 or 33, nine bytes after either. The
    // two are looked for separately, so a tag at 16 with its kind at 33 still counts. In the last
    // row the kind byte is valid, but no tag stands at 16 or 24.
    const Case cases[] = {
        {16, 25, 0x90, kRecordVariablePacket}, {16, 25, 0x91, kRecordFixedPacket},
        {24, 33, 0x90, kRecordVariablePacket}, {24, 33, 0x91, kRecordFixedPacket},
        {16, 33, 0x91, kRecordFixedPacket},    {16, 33, 0x92, std::nullopt},
        {40, 25, 0x90, std::nullopt}, // no descriptor where one stands
    };
    for (const Case& c : cases) {
        Sector raw(kRawSectorSize, 0);
        Put(raw, c.tdiAt, "TDI", 3);
        raw[c.kindAt] = c.kindByte;
        EXPECT_EQ(PacketRecordMode(raw), c.mode) << &c - cases;
    }
    EXPECT_EQ(PacketRecordMode(Bytes()), std::nullopt);
}

TEST(RecordMode, RunOutAndSessions) {
    Sector runOut(kRawSectorSize, 0), plain(kRawSectorSize, 0);
    runOut[15] = 0xE1; // the mode byte's top bits: a run-out block
    plain[15] = 0x01;
    struct Case {
        const char* name;
        RecordModeFacts facts;
        std::optional<Bytes> sector;
        uint8_t mode;
    };
    RecordModeFacts audio = OneSession(kDiscKindAudio);
    // With audio at the end, byte 15 is part of a sample and not a mode byte, so 0xE1 there must
    // not be taken for a run-out block.
    audio.First.EndsWithData = false;
    RecordModeFacts open = OneSession();
    // Two sessions are on the disc but only one is counted as complete, and that decides for
    // session at once even though the sector is a run-out block.
    open.Sessions = 2, open.SessionIncomplete = 1;
    RecordModeFacts sessions = OneSession(kDiscKindDataSessions);
    sessions.SessionCount = sessions.Sessions = 2;
    sessions.Second = {30000, 60000, false};
    // An empty optional means the sector could not be read, which counts like a run-out block and
    // gives track at once, for the session kinds as well.
    const Case cases[] = {
        {"disc at once", OneSession(), Bytes(plain), kRecordDiscAtOnce},
        {"run-out block", OneSession(), Bytes(runOut), kRecordTrackAtOnce},
        {"unreadable", OneSession(), std::nullopt, kRecordTrackAtOnce},
        {"audio samples", audio, Bytes(runOut), kRecordDiscAtOnce},
        {"open session", open, Bytes(runOut), kRecordSessionAtOnce},
        {"multi-session", OneSession(kDiscKindMultiSession), Bytes(plain), kRecordSessionAtOnce},
        // The second session's last track is audio: its samples are no run-out.
        {"session kinds", sessions, Bytes(runOut), kRecordSessionAtOnce},
        {"session kinds unreadable", sessions, std::nullopt, kRecordTrackAtOnce},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordModeOf(c.facts, c.sector), c.mode) << c.name;
}

} // namespace
