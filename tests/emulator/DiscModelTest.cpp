// The disc model: description and CUE files, sector contents, sub-channel and CD-Text.
#include "CdDisc.h"
#include "CdTextPacks.h"
#include "DiscDescription.h"
#include "DiscLibrary.h"
#include "SectorEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace rvk::emulator;

namespace {

// A failed parse records a test failure with the parser's own message and still returns null, so a
// test that goes on to dereference the disc needs its own ASSERT_TRUE. Relative image paths in the
// text resolve against the current directory.
std::shared_ptr<const CdDisc> Parse(const std::string& text) {
    std::string error;
    auto disc = DiscDescription::Parse(text, ".", error);
    EXPECT_TRUE(disc) << error;
    return disc;
}

TEST(DiscDescription, LaysOutSessionsTracksAndPregaps) {
    auto disc = Parse("disc name=x\n"
                      "session\n"
                      "track audio length=00:40:00 isrc=USAAA0100001\n"
                      "track audio length=100 pregap=75 copy=yes pre-emphasis=yes\n"
                      "session\n"
                      "track mode2 length=01:00:00\n");
    ASSERT_TRUE(disc);
    ASSERT_EQ(disc->sessions.size(), 2u);
    const CdTrack& t1 = disc->sessions[0].tracks[0];
    const CdTrack& t2 = disc->sessions[0].tracks[1];
    const CdTrack& t3 = disc->sessions[1].tracks[0];
    // Addresses count from index 1 of the first track, so that track starts at 0 although it was
    // given no pregap. The 150 sectors it gets by default lie at -150 to -1.
    EXPECT_EQ(t1.start, 0);
    EXPECT_EQ(t1.pregap, 150);
    // Lengths are minutes:seconds:frames at 75 frames a second, so 00:40:00 is 40 x 75 = 3000
    // sectors. A plain number, as in the next track, is a sector count.
    EXPECT_EQ(t1.length, 3000);
    // The 75-sector pregap follows the 3000 sectors of track 1 and takes up 3000 to 3074. The 100
    // sectors of track 2 then put the lead-out at 3175.
    EXPECT_EQ(t2.start, 3075);
    // Control bit 0 is pre-emphasis and bit 1 is copy permitted, so both settings together give 3.
    // Bit 2 marks a data track, which is the 4 expected of track 3.
    EXPECT_EQ(t2.control, 3);
    EXPECT_EQ(disc->sessions[0].leadOut, 3175);
    // Lead-out 6750, lead-in 4500 and the 150-sector pregap before session 2's first track.
    EXPECT_EQ(t3.start, 3175 + 6750 + 4500 + 150);
    // Track numbers run on across sessions; they do not restart at 1.
    EXPECT_EQ(t3.number, 3);
    EXPECT_EQ(t3.control, 4);
    EXPECT_EQ(disc->DiscTypeByte(), 3); // an XA track makes it a CD-ROM XA
    EXPECT_EQ(disc->TrackAt(-150), &t1);
    EXPECT_EQ(disc->TrackAt(3000), &t2);     // its pregap
    EXPECT_EQ(disc->TrackAt(3175), nullptr); // between the sessions
}

TEST(DiscDescription, RejectsBadFilesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"track audio\n", "line 1: track needs length="},
        {"track video length=5\n", "line 1: unknown track mode 'video'"},
        {"disc name=x\ntrack audio length=5 isrc=SHORT\n", "track 1: an ISRC"},
        {"mcn 12345\ntrack audio length=5\n", "an MCN has 13 digits"},
        {"disc speed=4\n", "line 1: unknown disc setting 'speed=4'"},
        {"track audio length=00:61:00\n", "line 1: bad value in 'length=00:61:00'"},
        {"errors 10 e99=3\n", "line 1: bad value 'e99=3' for errors"},
        {"track mode1 length=10 image=missing.iso\n", "cannot read ./missing.iso"},
        {"session\nsession\ntrack audio length=5\n", "session 1 has no tracks"},
        {"disc name=\"open\n", "line 1: unterminated quote"},
        {"", "the disc has no tracks"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DiscDescription::Parse(c.text, ".", error)) << c.text;
        // The expected text is searched for as a part of the error, so a message may carry more
        // detail than the table gives.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(DiscDescription, ShippedDiscsAllLoad) {
    for (const char* name : {"demo", "audio", "data", "mixed", "enhanced", "multisession-tao",
                             "blank-cdr", "unreadable-toc", "cycle-good", "cycle-bad"}) {
        std::string error;
        EXPECT_TRUE(DiscLibrary::Find(name, error)) << name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(DiscLibrary::Find("../etc/passwd", error));
    EXPECT_FALSE(DiscLibrary::Find("no such", error));
    // The error string holds what the last call left in it, so the wording is checked for the name
    // with a space. For the name with path separators the test checks just the refusal.
    EXPECT_NE(error.find("bad disc name"), std::string::npos);
}

// The discs of the unattended sort cycles: a few seconds of data, one under every default
// alarm limit of the program (and grade A), one that fails its error rates (grade F).
TEST(DiscProfiles, CycleDiscsPassAndFailTheDefaultLimits) {
    // The program's default limits per second: each count under its least average, peak and
    // ten-second peak limit; grade A also needs an average BLER of 5 at most.
    struct Limits {
        // In these names the first digit is the number of bad symbols and the second the decoder
        // stage. E11, E21 and E31 come from the first stage and add up to BLER; the other three
        // come from the second.
        unsigned bler, e11, e21, e31, e12, e22, e32;
    };
    // The zeros for E22 and E32 mean that one such count in any second is enough to put a disc
    // over its limits.
    const Limits kDefaults{50, 50, 25, 25, 25, 0, 0};
    const unsigned kGradeABler = 5;
    for (bool good : {true, false}) {
        const char* name = good ? "cycle-good" : "cycle-bad";
        SCOPED_TRACE(name);
        std::string error;
        auto disc = DiscLibrary::Find(name, error);
        ASSERT_TRUE(disc) << error;
        ASSERT_EQ(disc->sessions.size(), 1u);
        ASSERT_EQ(disc->sessions[0].tracks.size(), 1u);
        EXPECT_EQ(disc->sessions[0].tracks[0].mode, TrackMode::Mode1);
        // With one session, the lead-out address equals the number of sectors from LBA 0. Dividing
        // by 75 drops a started last second, so the loop below visits whole seconds.
        const int32_t seconds = disc->LeadOut() / 75;
        EXPECT_GE(seconds, 5);
        EXPECT_LE(seconds, 10);
        double blerSum = 0;
        unsigned e32Total = 0;
        bool underEveryLimit = true;
        for (int32_t s = 0; s < seconds; ++s) {
            // ErrorsAt takes a sector address, not a second; s * 75 is the first sector of second
            // s.
            ErrorCounts e = disc->ErrorsAt(s * 75);
            const unsigned bler = e.e11 + e.e21 + e.e31;
            blerSum += bler;
            e32Total += e.e32;
            // The flag is carried from second to second, so one count over one limit fails the
            // disc as a whole. The good disc must stay under in each second, the bad one must
            // exceed a limit at least once.
            underEveryLimit = underEveryLimit && bler <= kDefaults.bler && e.e11 <= kDefaults.e11 &&
                              e.e21 <= kDefaults.e21 && e.e31 <= kDefaults.e31 &&
                              e.e12 <= kDefaults.e12 && e.e22 <= kDefaults.e22 &&
                              e.e32 <= kDefaults.e32;
            // This is stricter than the grade needs: if no single second is above 5, the average
            // cannot be either.
            if (good) {
                EXPECT_LE(bler, kGradeABler) << "second " << s;
            }
            // The analog signals pass both ways, so only the error rates tell the discs apart.
            AnalogSample a = disc->AnalogAt(s * 75);
            EXPECT_GE(a.reflectivity, 60) << s;
            EXPECT_GE(a.i11, 0.6) << s;
            EXPECT_GE(a.i3, 0.3) << s;
            EXPECT_LE(a.i3, 0.7) << s;
            EXPECT_GE(a.beta, -10) << s;
            EXPECT_LE(a.beta, 15) << s;
            EXPECT_LE(a.jitter, 50) << s;
        }
        EXPECT_EQ(underEveryLimit, good);
        if (!good) {
            EXPECT_GT(e32Total, 0u);                      // E32 on a data disc: F
            EXPECT_GT(blerSum / seconds, kDefaults.bler); // over the average BLER limit
        }
    }
}

// volume= puts bytes 40-79 of the generated primary volume descriptor as they are; a label
// (WithVolumeId) replaces the identifier only.
TEST(DiscDescription, VolumeFieldIsWrittenVerbatim) {
    // Sector 16 holds the primary volume descriptor of an ISO 9660 disc. The 40 bytes returned are
    // the 32-byte volume identifier and the 8 bytes after it, which is why the expected strings
    // below are built from these two parts.
    auto field = [](const std::shared_ptr<const CdDisc>& disc) {
        uint8_t user[2048];
        EXPECT_TRUE(disc->UserData(16, user));
        return std::string(reinterpret_cast<char*>(user + 40), 40);
    };
    // The count is given because a string made from a literal NUL would end before it and be
    // empty.
    const std::string zeros(8, '\0'), forty(40, 'v');
    // A disc name is turned into an identifier: "cycle x" becomes CYCLE_X, 7 characters plus 25
    // spaces, followed by 8 zero bytes. A volume= value keeps its case and punctuation and is
    // padded with spaces over all 40 bytes, so ABC gets 37 of them and an empty value gives 40.
    struct Case {
        std::string disc;
        std::string bytes;
    } cases[] = {
        {"disc name=\"cycle x\"", "CYCLE_X" + std::string(25, ' ') + zeros},
        {"disc volume=ABC", "ABC" + std::string(37, ' ')},
        {"disc volume=\"../a\\\\b/ c\"", "../a\\b/ c" + std::string(31, ' ')},
        {"disc volume=" + forty, forty},
        {"disc volume=", std::string(40, ' ')},
    };
    for (const Case& c : cases) {
        auto disc = Parse(c.disc + "\ntrack mode1 length=300\n");
        ASSERT_TRUE(disc) << c.disc;
        EXPECT_EQ(field(disc), c.bytes) << c.disc;
    }
    std::string error;
    EXPECT_FALSE(
        DiscDescription::Parse("disc volume=" + forty + "x\ntrack mode1 length=300\n", ".", error));
    EXPECT_EQ(error, "line 1: volume= holds at most 40 bytes");

    auto plain = Parse("disc name=copy\ntrack mode1 length=300\n");
    auto spoilt = Parse("disc volume=" + forty + "\ntrack mode1 length=300\n");
    // The label fills 32 bytes, here 5 characters and 27 spaces. The last 8 bytes come from the
    // source disc: zeros for the plain one, the final eight v's for the one whose volume= ran over
    // all 40 bytes.
    EXPECT_EQ(field(plain->WithVolumeId("G-1_a")), "G-1_a" + std::string(27, ' ') + zeros);
    EXPECT_EQ(field(spoilt->WithVolumeId("B1")), "B1" + std::string(30, ' ') + "vvvvvvvv");
    EXPECT_EQ(field(plain), "COPY" + std::string(28, ' ') + zeros) << "the copy is another disc";
}

TEST(DiscProfiles, ErrorCountsInterpolateBetweenSeconds) {
    // Two points, at seconds 0 and 100. Half way between them E11 is 10 + 20 x 50 / 100 = 20, and
    // at second 75 E32 is 4 x 75 / 100 = 3.
    auto disc = Parse("track mode1 length=10:00:00\n"
                      "errors 0 e11=10 e32=0\nerrors 100 e11=30 e32=4\n");
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->ErrorsAt(0).e11, 10);
    // Sector 74 of second 50 is the last before second 51. It must give the same count as the
    // first one, since interpolation works on whole seconds.
    EXPECT_EQ(disc->ErrorsAt(50 * 75 + 74).e11, 20); // the whole second 50
    EXPECT_EQ(disc->ErrorsAt(75 * 75).e32, 3);
    EXPECT_EQ(disc->ErrorsAt(400 * 75).e11, 30); // past the last point
    // A count that no errors line mentions is zero.
    EXPECT_EQ(disc->ErrorsAt(0).e21, 0);
}

TEST(RawSectors, HeadersCarryBcdTimeAndModeIncludingThePregap) {
    auto disc = Parse("track mode1 length=00:10:00\ntrack mode2 length=00:10:00 pregap=150\n");
    ASSERT_TRUE(disc);
    // Header time is the LBA plus 150, in BCD: 749 + 150 = 899 is 11 seconds and 74 frames,
    // written 0x11, 0x74. Track 2's pregap is 750 to 899 and already carries mode 2; its last
    // sector is 900 + 750 - 1 = 1649.
    struct Case {
        int32_t lba;
        uint8_t m, s, f, mode;
    } cases[] = {
        {-150, 0x00, 0x00, 0x00, 1}, {-1, 0x00, 0x01, 0x74, 1},  {0, 0x00, 0x02, 0x00, 1},
        {749, 0x00, 0x11, 0x74, 1},  {750, 0x00, 0x12, 0x00, 2}, {1649, 0x00, 0x23, 0x74, 2},
    };
    uint8_t raw[2352];
    for (const Case& c : cases) {
        ASSERT_TRUE(disc->RawSector(c.lba, raw)) << c.lba;
        // The sync pattern is a zero byte, ten 0xFF bytes and another zero byte; its two ends and
        // the bytes next to them are checked.
        EXPECT_EQ(raw[0], 0);
        EXPECT_EQ(raw[1], 0xFF);
        EXPECT_EQ(raw[10], 0xFF);
        EXPECT_EQ(raw[11], 0);
        EXPECT_EQ(raw[12], c.m) << c.lba;
        EXPECT_EQ(raw[13], c.s) << c.lba;
        EXPECT_EQ(raw[14], c.f) << c.lba;
        EXPECT_EQ(raw[15], c.mode) << c.lba;
    }
    // One sector before the first pregap and the lead-out itself belong to no track, so there is
    // nothing to build.
    EXPECT_FALSE(disc->RawSector(-151, raw));
    EXPECT_FALSE(disc->RawSector(1650, raw));
    // Mode 1: the EDC covers sync, header and data.
    ASSERT_TRUE(disc->RawSector(16, raw));
    // The EDC is stored low byte first. The top byte is widened to unsigned before the shift so
    // that a value of 0x80 or more does not reach the sign bit of an int.
    uint32_t edc = raw[2064] | raw[2065] << 8 | raw[2066] << 16 | uint32_t(raw[2067]) << 24;
    EXPECT_EQ(edc, SectorEncoder::Edc(raw, 2064));
    // Mode 1 user data begins at raw byte 16, so the standard identifier, which is at byte 1 of
    // the volume descriptor, appears at 17.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 17), 5), "CD001");
    // Mode 2 form 1: data after the 8-byte sub-header.
    ASSERT_TRUE(disc->RawSector(900, raw));
    uint8_t user[2048];
    ASSERT_TRUE(disc->UserData(900, user));
    // The 16 bytes of sync and header plus the 8-byte sub-header put the user data at 24.
    EXPECT_EQ(0, std::memcmp(raw + 24, user, 2048));
}

TEST(RawSectors, TaoTracksEndInRunOutBlocksAndPacketTracksCarryADescriptor) {
    auto tao = Parse("disc recording=tao\ntrack mode1 length=100\n");
    auto packet = Parse("disc recording=packet-variable\ntrack mode1 length=100\n");
    uint8_t raw[2352];
    ASSERT_TRUE(tao->RawSector(99, raw));
    // The two top bits of the mode byte mark the run-out block at the track's end. Sector 97 is
    // still an ordinary one with a bare mode 1.
    EXPECT_EQ(raw[15] & 0xC0, 0xC0);
    ASSERT_TRUE(tao->RawSector(97, raw));
    EXPECT_EQ(raw[15], 1);
    // The descriptor lies in the pregap, so a negative address is read. Its text starts at byte
    // 16, where user data begins.
    ASSERT_TRUE(packet->RawSector(-8, raw));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 16), 3), "TDI");
    EXPECT_EQ(raw[25], 0x90);
}

TEST(SubChannel, QFollowsTheTracksWithAValidCrc) {
    auto disc = Parse("track audio length=1000 isrc=USAAA0100001\n"
                      "track mode1 length=1000 pregap=150\n");
    ASSERT_TRUE(disc);
    // Relative time counts down in a pregap and up from index 1. At LBA 1075 there are 75 sectors
    // left to 1150, so it reads 00:01:00, while absolute time is 1075 + 150 = 1225 sectors, or
    // 00:16:25. The lead-out has track number 0xAA and starts its relative time at zero.
    struct Case {
        int32_t lba;
        uint8_t control, track, index, rm, rs, rf, am, as, af;
    } cases[] = {
        {-150, 0x0, 0x01, 0, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, // counts down to index 1
        {0, 0x0, 0x01, 1, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00},
        {1075, 0x4, 0x02, 0, 0x00, 0x01, 0x00, 0x00, 0x16, 0x25}, // pregap of track 2
        {1150, 0x4, 0x02, 1, 0x00, 0x00, 0x00, 0x00, 0x17, 0x25},
        {2150, 0x4, 0xAA, 1, 0x00, 0x00, 0x00, 0x00, 0x30, 0x50}, // lead-out
    };
    for (const Case& c : cases) {
        uint8_t q[12];
        disc->QChannel(c.lba, q);
        // The high half of the first byte is the control field, the low half the ADR, which is 1
        // for a position.
        EXPECT_EQ(q[0], uint8_t(c.control << 4 | 1)) << c.lba;
        EXPECT_EQ(q[1], c.track) << c.lba;
        EXPECT_EQ(q[2], c.index) << c.lba;
        EXPECT_EQ(q[3], c.rm);
        EXPECT_EQ(q[4], c.rs) << c.lba;
        EXPECT_EQ(q[5], c.rf) << c.lba;
        EXPECT_EQ(q[7], c.am);
        EXPECT_EQ(q[8], c.as) << c.lba;
        EXPECT_EQ(q[9], c.af) << c.lba;
        // The CRC covers the ten bytes before it and is stored high byte first.
        uint16_t crc = SectorEncoder::Crc16(q, 10);
        EXPECT_EQ(q[10], crc >> 8);
        EXPECT_EQ(q[11], crc & 0xFF);
        // The 96-byte form carries the same Q bits, and P in the pause.
        uint8_t sub[96];
        disc->SubChannel(c.lba, sub);
        // Byte i of the 96 holds one bit of each sub-channel, with P in bit 7 and Q in bit 6. Q
        // runs from its highest bit down: i = 10 carries bit 5 of q[1].
        for (int i = 0; i < 96; ++i)
            ASSERT_EQ((sub[i] >> 6) & 1, (q[i / 8] >> (7 - i % 8)) & 1) << c.lba << " bit " << i;
        EXPECT_EQ(sub[0] & 0x80, c.index == 0 ? 0x80 : 0);
    }
}

TEST(CdText, PacksAreNumberedCarryTracksAndValidCrcs) {
    auto disc = Parse("track audio length=100\ntrack audio length=100\ntrack audio length=100\n"
                      "cdtext album title=\"Album\"\ncdtext 1 title=\"One\"\n"
                      "cdtext 2 title=\"Second\"\ncdtext 3 title=\"Third song\"\n"
                      "cdtext album performer=\"P\"\ncdtext genre=20\n");
    ASSERT_TRUE(disc);
    std::vector<uint8_t> packs = CdTextPacks::Build(*disc);
    ASSERT_EQ(packs.size() % 18, 0u);
    // Titles "Album\0One\0Second\0Third song\0" = 28 bytes: 3 packs; performers "P\0\0\0\0":
    // 1 pack; genre 1 pack; the three size-information packs.
    ASSERT_EQ(packs.size() / 18, 8u);
    // A pack is 4 header bytes, 12 bytes of payload and a 2-byte CRC over the first 16. Byte 2
    // counts through all types without restarting, so it equals the pack's index.
    for (size_t k = 0; k < packs.size() / 18; ++k) {
        const uint8_t* p = packs.data() + 18 * k;
        EXPECT_EQ(p[2], k);
        uint16_t crc = SectorEncoder::Crc16(p, 16);
        EXPECT_EQ(p[16], crc >> 8) << k;
        EXPECT_EQ(p[17], crc & 0xFF) << k;
    }
    // Pack 1 holds text bytes 12 to 23. "Album" and "One" with their terminators use up 10, so two
    // letters of "Second" are already in pack 0; the header names track 2 and the character
    // position 2.
    const uint8_t* p1 = packs.data() + 18; // starts inside "Second" (track 2), 2 chars in
    EXPECT_EQ(p1[0], 0x80);
    EXPECT_EQ(p1[1], 2);
    EXPECT_EQ(p1[3], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p1 + 4), 4), "cond");
    EXPECT_EQ(p1[8], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p1 + 9), 7).substr(0, 7), "Third s");
    // Three title packs and one performer pack come first. The genre is a two-byte number, high
    // byte first.
    const uint8_t* genre = packs.data() + 4 * 18;
    EXPECT_EQ(genre[0], 0x87);
    EXPECT_EQ(genre[4], 0);
    EXPECT_EQ(genre[5], 20);
    // Size information: ISO 8859-1, tracks 1 to 3, packs per type, block 0's last sequence
    // number, English.
    uint8_t info[36];
    // The three payloads of 12 bytes are joined into one 36-byte table. In these packs header byte
    // 1 is the index within the table, not a track.
    for (int i = 0; i < 3; ++i) {
        const uint8_t* p = packs.data() + (5 + i) * 18;
        EXPECT_EQ(p[0], 0x8F);
        EXPECT_EQ(p[1], i);
        std::copy(p + 4, p + 16, info + 12 * i);
    }
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(info[1], 1);
    EXPECT_EQ(info[2], 3);
    // Pack counts are indexed by type from info[4] on: type 0x80 is at 4, 0x81 at 5, 0x87 at 11
    // and 0x8F at 19. They add up to 8, hence 7 as the last sequence number.
    EXPECT_EQ(info[4], 3);  // titles
    EXPECT_EQ(info[5], 1);  // performers
    EXPECT_EQ(info[11], 1); // genre
    EXPECT_EQ(info[19], 3); // size information
    EXPECT_EQ(info[20], 7);
    EXPECT_EQ(info[21], 0);
    EXPECT_EQ(info[28], 0x09);
}

class CueFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name go into the path so that tests running side by side
        // do not overwrite or delete each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("rvk-cue-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps sector bytes and line ends as given. The temporary stream is closed at
        // the end of the statement, so the file is complete before a Load reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::filesystem::path dir;
};

TEST_F(CueFiles, TracksIndexesAndGapsComeFromTheSheet) {
    // 300 data sectors, then 150 + 600 audio sectors (index 0 in the file), then 500.
    std::string bin(size_t(300 + 750 + 500) * 2352, '\0');
    // The image is zero-filled, so the data sectors need their header mode byte set. The X marks
    // file sector 1050, where track 3 begins at 00:14:00.
    for (size_t i = 0; i < 300; ++i)
        bin[i * 2352 + 15] = 1;
    bin[1050 * 2352] = 'X';
    Write("img.bin", bin);
    Write("img.cue", "CATALOG 0123456789012\r\n"
                     "FILE \"img.bin\" BINARY\r\n"
                     "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                     "  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n    ISRC USAAA0100002\r\n"
                     "    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
                     "  TRACK 03 AUDIO\r\n    PREGAP 00:01:00\r\n    INDEX 01 00:14:00\r\n");
    std::string error;
    auto disc = DiscDescription::Load((dir / "img.cue").string(), error);
    ASSERT_TRUE(disc) << error;
    const auto& t = disc->sessions.at(0).tracks;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(disc->mcn, "0123456789012");
    EXPECT_EQ(t[0].start, 0);
    EXPECT_EQ(t[0].length, 300);
    // INDEX 00 at 00:04:00 is sector 300 and INDEX 01 at 00:06:00 is 450, which gives the pregap
    // of 150. The track runs to sector 1050 of the file, so its length is 600.
    EXPECT_EQ(t[1].start, 450);
    EXPECT_EQ(t[1].pregap, 150);
    EXPECT_EQ(t[1].length, 600);
    EXPECT_EQ(t[1].control, 2);
    EXPECT_EQ(t[1].isrc, "USAAA0100002");
    EXPECT_EQ(t[2].start, 1050 + 75); // the PREGAP is not in the file
    EXPECT_EQ(t[2].pregap, 75);
    EXPECT_EQ(t[2].length, 500);
    // The file has 1550 sectors; the 75 of the PREGAP are added on the disc, which makes 1625.
    EXPECT_EQ(disc->sessions[0].leadOut, 1625);
    uint8_t raw[2352];
    ASSERT_TRUE(disc->RawSector(1125, raw));
    EXPECT_EQ(raw[0], 'X'); // file sector 1050 is served at LBA 1125
    ASSERT_TRUE(disc->RawSector(1050, raw));
    EXPECT_EQ(raw[0], 0); // silence of the PREGAP
}

TEST_F(CueFiles, BadSheetsAreRefused) {
    Write("a.bin", std::string(2352 * 10, '\0'));
    // In turn: a track before any FILE, an unknown track mode, a track without an INDEX, and an
    // image that was never written.
    for (std::string text :
         {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "FILE \"a.bin\" BINARY\nTRACK 01 MODE3/2352\n",
          "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n",
          "FILE \"b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}) {
        Write("a.cue", text);
        std::string error;
        EXPECT_FALSE(DiscDescription::Load((dir / "a.cue").string(), error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
