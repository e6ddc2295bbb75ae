// The drives' disc commands, called on the device models directly with a fake program clock.
#include "AnalyzerDrive.h"
#include "BenchFile.h"
#include "DiscDescription.h"
#include "DiscLibrary.h"
#include "PlainDrive.h"
#include "ScsiBus.h"
#include "TestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace rvk::emulator;

namespace {

// As with a parsed disc, a failed lookup is recorded and null is returned.
std::shared_ptr<const CdDisc> Shipped(const char* name) {
    std::string error;
    auto disc = DiscLibrary::Find(name, error);
    EXPECT_TRUE(disc) << error;
    return disc;
}

// The strings are padded with spaces to 8 and 16 characters, the widths of the vendor and product
// fields in SCSI inquiry data.
DriveIdentity Identity() {
    DriveIdentity id;
    id.vendor = "VARNET  ";
    id.product = "RVK CD ANALYZER ";
    id.removable = true;
    return id;
}

// Program time that moves only when the drive sleeps or the test says so.
struct FakeTime {
    uint64_t now = 1000;
    // Each sleep is kept with its length and in order, so a test can check how a command's time
    // was divided as well as its total.
    std::vector<uint32_t> sleeps;
    // Both functions hold a pointer to this object, so it must stay in place while the drive can
    // call them. A sleep also advances the clock; later commands then see the time as passed.
    void Attach(CdDrive& drive) {
        drive.SetTiming([this] { return now; },
                        [this](uint32_t ms) { sleeps.push_back(ms), now += ms; });
    }
};

class Drive : public ::testing::Test {
protected:
    // The clock is attached in the constructor body because time is declared after drive and does
    // not exist yet while drive is being built.
    Drive() { time.Attach(drive); }
    // Builds one command and returns what the drive answered. A command without outgoing data is
    // sent as a Data-In command, even if it transfers nothing, and each call starts from a fresh
    // response, so nothing carries over from the one before.
    ScsiResponse Run(std::vector<uint8_t> cdb, uint32_t length = 65536,
                     std::vector<uint8_t> out = {}) {
        ScsiCommand c;
        c.cdb = std::move(cdb);
        c.transferLength = length;
        // The direction is taken from out before out is moved into the command; the other way
        // round it would be read from a vector already moved from.
        c.direction = out.empty() ? DataDirection::In : DataDirection::Out;
        c.dataOut = std::move(out);
        ScsiResponse r;
        drive.Execute(c, r);
        return r;
    }
    // Reduces a response to sense key, ASC and ASCQ, read at their places in fixed-format sense
    // data. Status 2 is CHECK CONDITION. An empty result means there was none, which the tests
    // take as success.
    static std::vector<uint8_t> Sense(const ScsiResponse& r) {
        if (r.targetStatus != 2) return {};
        return {uint8_t(r.sense[2] & 0x0F), r.sense[12], r.sense[13]};
    }
    // Six zero bytes are TEST UNIT READY.
    static std::vector<uint8_t> Tur() { return {0, 0, 0, 0, 0, 0}; }
    // READ TOC with format 2, the full TOC, from the given session on. The allocation length
    // 0x04B3 is 1203 bytes, more than the replies tested here need.
    static std::vector<uint8_t> FullToc(uint8_t session = 1) {
        return {0x43, 0, 2, 0, 0, 0, session, 0x04, 0xB3, 0};
    }
    AnalyzerDrive drive{Identity()};
    FakeTime time;
};

TEST_F(Drive, TestUnitReadyFollowsTrayAndDisc) {
    using S = std::vector<uint8_t>;
    // With no disc, the last sense byte tells a closed tray (1) from an open one (2).
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x3A, 0x01}));
    drive.SetTrayOpen(true);
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x3A, 0x02}));
    drive.InsertDisc(Shipped("audio")); // closes the tray on it
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x04, 0x01}));
    // One millisecond before the spin-up time is over the drive must still answer "becoming ready"
    // (2/04/01). The next step of 1 ms lands exactly on the limit, which already counts as ready.
    time.now += CdDrive::kSpinUpMs - 1;
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x04, 0x01}));
    time.now += 1;
    // The first command after spin-up gets the unit attention for a changed medium. Reporting it
    // uses it up, so the same command then succeeds.
    EXPECT_EQ(Sense(Run(Tur())), (S{6, 0x28, 0x00})); // once
    EXPECT_EQ(Sense(Run(Tur())), S{});
    EXPECT_EQ(Sense(Run(Tur())), S{});
    drive.SetTrayOpen(true);
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x3A, 0x02}));
    drive.SetTrayOpen(false); // the same disc spins up again
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x04, 0x01}));
    // Taking the disc out during spin-up ends that state at once; the drive does not wait for the
    // time to pass.
    drive.RemoveDisc();
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x3A, 0x01}));
    // An unreadable table of contents does not replace the unit attention: this comes first, and
    // from then on the failure is given for readiness and for the TOC read alike.
    drive.InsertDisc(Shipped("unreadable-toc"));
    time.now += CdDrive::kSpinUpMs;
    EXPECT_EQ(Sense(Run(Tur())), (S{6, 0x28, 0x00}));
    EXPECT_EQ(Sense(Run(Tur())), (S{2, 0x57, 0x00}));
    EXPECT_EQ(Sense(Run(FullToc())), (S{2, 0x57, 0x00}));
}

TEST_F(Drive, FullTocOfTheMixedDisc) {
    // The second argument makes the disc ready at once. The clock need not be moved, and no unit
    // attention gets in the way of the first command.
    drive.InsertDisc(Shipped("mixed"), true);
    // data 0..2249, audio 2400..3899 (pregap 150), audio 3900..4649, lead-out 4650 = 01:04:00.
    const std::vector<uint8_t> expected = {
        0x00, 0x44, 0x01, 0x01,                               // 6 x 11 + 2
        0x01, 0x14, 0x00, 0xA0, 0, 0, 0, 0, 0x01, 0x00, 0x00, // first 1, type 0
        0x01, 0x10, 0x00, 0xA1, 0, 0, 0, 0, 0x03, 0x00, 0x00, // last 3
        0x01, 0x10, 0x00, 0xA2, 0, 0, 0, 0, 0x01, 0x04, 0x00, // lead-out 01:04:00
        0x01, 0x14, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x02, 0x00, // track 1 00:02:00
        0x01, 0x10, 0x00, 0x02, 0, 0, 0, 0, 0x00, 0x34, 0x00, // 2400+150 = 00:34:00
        0x01, 0x10, 0x00, 0x03, 0, 0, 0, 0, 0x00, 0x54, 0x00, // 4050 = 00:54:00
    };
    // An entry has 11 bytes: session, ADR and control, a zero, the point, three zeros for the
    // running time, another zero, and the point's own time in BCD. The length 0x44 = 68 leaves out
    // its own two bytes, so the reply is 70 long. A shortened reply still carries the full length,
    // as the 15-byte case shows: that is the header and one entry.
    EXPECT_EQ(Run(FullToc()).dataIn, expected);
    // The old form: format in the control byte.
    EXPECT_EQ(Run({0x43, 0, 0, 0, 0, 0, 1, 0x04, 0xB3, 0x80}).dataIn, expected);
    // Cut to the allocation length.
    EXPECT_EQ(Run({0x43, 0, 2, 0, 0, 0, 1, 0x00, 0x0F, 0}).dataIn,
              std::vector<uint8_t>(expected.begin(), expected.begin() + 15));
}

TEST_F(Drive, FullTocOfAnOpenMultiSessionDiscHasB0PerSession) {
    drive.InsertDisc(Shipped("multisession-tao"), true);
    // Session 1: 0..1499, lead-out 1500; session 2 track 2 at 1500 + 11400 = 12900.
    auto toc = Run(FullToc()).dataIn;
    // Each session has five entries: A0, A1, A2, its one track and B0. Session 1 therefore takes
    // up entries 0 to 4, and session 2 entries 5 to 9.
    ASSERT_EQ(toc.size(), 4u + 11 * 10);
    EXPECT_EQ(toc[3], 2); // last session
    const uint8_t* b0 = toc.data() + 4 + 11 * 4;
    EXPECT_EQ(b0[3], 0xB0);
    // ADR 5 in the high half sets this entry apart from the ordinary ones with ADR 1; the 4 in the
    // low half is the data control.
    EXPECT_EQ(b0[1], 0x54);
    // next area 1500 + 6750 + 4500 + 150 + 150 = 13050 = 02:54:00
    EXPECT_EQ(std::vector<uint8_t>(b0 + 4, b0 + 7), (std::vector<uint8_t>{0x02, 0x54, 0x00}));
    // The second time in a B0 entry is the latest possible start of the lead-out, here 79:59:74.
    EXPECT_EQ(std::vector<uint8_t>(b0 + 8, b0 + 11), (std::vector<uint8_t>{0x79, 0x59, 0x74}));
    const uint8_t* s2 = toc.data() + 4 + 11 * 5;
    EXPECT_EQ(s2[0], 2);
    EXPECT_EQ(s2[3], 0xA0);
    // For point A0 the minute field holds the session's first track number, not a time.
    EXPECT_EQ(s2[8], 0x02);
    const uint8_t* t2 = toc.data() + 4 + 11 * 8;
    EXPECT_EQ(t2[3], 0x02);
    // Track 2 starts at LBA 12900, or 13050 with the 150 sectors of offset. That is the time the
    // B0 entry of session 1 announced for the next area.
    EXPECT_EQ(std::vector<uint8_t>(t2 + 8, t2 + 11), (std::vector<uint8_t>{0x02, 0x54, 0x00}));
    EXPECT_EQ(toc[4 + 11 * 9 + 3], 0xB0); // open: the last session has one too
    // Asked from session 2: that session only.
    EXPECT_EQ(Run(FullToc(2)).dataIn.size(), 4u + 11 * 5);
    EXPECT_EQ(Sense(Run(FullToc(3))), (std::vector<uint8_t>{5, 0x24, 0}));
}

TEST_F(Drive, AtipAndCdTextReplies) {
    drive.InsertDisc(Shipped("blank-cdr"), true);
    // Format 4 asks for the ATIP. The reply is 28 bytes, and its length field again leaves out
    // itself: 26.
    auto atip = Run({0x43, 0, 4, 0, 0, 0, 0, 0, 0x1C, 0}).dataIn;
    ASSERT_EQ(atip.size(), 28u);
    EXPECT_EQ(atip[1], 26);
    EXPECT_EQ(atip[6] & 0x40, 0); // CD-R
    // Lead-in start 97:24:01 and last possible lead-out minute 79 are plain binary numbers here,
    // unlike the BCD times of the full TOC.
    EXPECT_EQ(atip[8], 97);
    EXPECT_EQ(atip[9], 24);
    EXPECT_EQ(atip[10], 1);
    EXPECT_EQ(atip[12], 79);
    // A blank disc has an ATIP but no table of contents; for the pressed disc inserted below it is
    // the other way round.
    EXPECT_EQ(Sense(Run(FullToc())), (std::vector<uint8_t>{5, 0x24, 0}));
    // Byte 7 is the low byte of the current profile: 9 for a CD-R, 8 for a CD-ROM.
    EXPECT_EQ(Run({0x46, 1, 0, 0, 0, 0, 0, 0, 0x20, 0}).dataIn[7], 0x09);

    drive.InsertDisc(Shipped("audio"), true);
    EXPECT_EQ(Sense(Run({0x43, 0, 4, 0, 0, 0, 0, 0, 0x1C, 0})), (std::vector<uint8_t>{5, 0x24, 0}));
    auto text = Run({0x43, 0, 5, 0, 0, 0, 0, 0x10, 0, 0}).dataIn;
    ASSERT_GE(text.size(), 4u + 18);
    // Four header bytes come before the packs, so what is left after them must divide by 18. The
    // first pack is of type 0x80, a title.
    EXPECT_EQ(size_t(text[0] << 8 | text[1]), text.size() - 2);
    EXPECT_EQ((text.size() - 4) % 18, 0u);
    EXPECT_EQ(text[4], 0x80);
    EXPECT_EQ(Run({0x46, 1, 0, 0, 0, 0, 0, 0, 0x20, 0}).dataIn[7], 0x08);
    // READ CAPACITY gives the last address, not the count: 0x1643 is 5699. The block length
    // follows in the second four bytes.
    EXPECT_EQ(Run({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}).dataIn,
              (std::vector<uint8_t>{0, 0, 0x16, 0x43, 0, 0, 8, 0})); // 5700 - 1, 2048
}

TEST_F(Drive, RawAndUserDataReadsAndThePositionAfterThem) {
    drive.InsertDisc(Shipped("mixed"), true);
    // The address is a signed 32-bit number sent high byte first, so 0xFFFFFF6A is -150. READ(12)
    // returns whole raw sectors on this drive, the pregap included.
    auto raw = Run({0xA8, 0, 0xFF, 0xFF, 0xFF, 0x6A, 0, 0, 0, 2, 0, 0}); // -150, 2 sectors
    ASSERT_EQ(raw.targetStatus, 0);
    ASSERT_EQ(raw.dataIn.size(), 2u * 2352);
    // Header time 00:00:00 and mode 1 show that the first sector really is the one at -150. The
    // second one has frame 1.
    EXPECT_EQ(std::vector<uint8_t>(raw.dataIn.begin() + 12, raw.dataIn.begin() + 16),
              (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(raw.dataIn[2352 + 14], 0x01);
    // READ(10) returns user data alone, so the identifier is at byte 1 and not at 17.
    auto data = Run({0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0});
    ASSERT_EQ(data.dataIn.size(), 2048u);
    EXPECT_EQ(std::string(data.dataIn.begin() + 1, data.dataIn.begin() + 6), "CD001");
    // Audio has no user data to return, which is an illegal mode for the track (5/64). An address
    // in the lead-out is out of range (5/21) instead.
    EXPECT_EQ(Sense(Run({0x28, 0, 0, 0, 0x09, 0x60, 0, 0, 1, 0})), // 2400: audio
              (std::vector<uint8_t>{5, 0x64, 0}));
    EXPECT_EQ(Sense(Run({0x28, 0, 0, 0, 0x12, 0x2A, 0, 0, 1, 0})), // 4650: the lead-out
              (std::vector<uint8_t>{5, 0x21, 0}));
    // After a raw read at X the position sub-channel reports X + 1.
    for (int32_t x : {100, 2500, -20}) {
        uint8_t b[4] = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)};
        ASSERT_EQ(Run({0xA8, 0, b[0], b[1], b[2], b[3], 0, 0, 0, 1, 0, 0}).targetStatus, 0);
        // READ SUB-CHANNEL with format 1, the current position. The time bit in byte 1 is clear,
        // so bytes 8 to 11 give an LBA.
        auto pos = Run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 0x10, 0}).dataIn;
        ASSERT_EQ(pos.size(), 16u);
        int32_t q = int32_t(pos[8] << 24 | pos[9] << 16 | pos[10] << 8 | pos[11]);
        EXPECT_EQ(q, x + 1);
        EXPECT_EQ(pos[4], 1);
    }
}

// A disc's skew, and skew lines from an LBA on, move the position sub-channel ahead of the
// sector last read; a line before it in the file but at a later LBA still applies later.
TEST_F(Drive, SkewLinesMoveThePositionFromTheirLbaOn) {
    std::string error;
    // The later line is put first on purpose: the lines must be applied by address and not by
    // their order in the text.
    auto disc = DiscDescription::Parse("disc skew=2\nskew 3000 -7\nskew 1000 5\n"
                                       "track mode1 length=4000\n",
                                       ".", error);
    ASSERT_TRUE(disc) << error;
    drive.InsertDisc(disc, true);
    // The position is the address after the sector read, plus the skew in force at that next
    // address. Reading 998 leads to 999, where the disc's 2 still applies, giving 1001. Reading
    // 999 leads to 1000, where the first line takes over, giving 1005.
    const struct {
        int32_t read, position;
    } cases[] = {{0, 1 + 2},       {998, 999 + 2},   {999, 1000 + 5},
                 {2998, 2999 + 5}, {2999, 3000 - 7}, {3500, 3501 - 7}};
    for (const auto& c : cases) {
        const int32_t x = c.read;
        uint8_t b[4] = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)};
        ASSERT_EQ(Run({0xA8, 0, b[0], b[1], b[2], b[3], 0, 0, 0, 1, 0, 0}).targetStatus, 0);
        auto pos = Run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 0x10, 0}).dataIn;
        ASSERT_EQ(pos.size(), 16u);
        EXPECT_EQ(int32_t(pos[8] << 24 | pos[9] << 16 | pos[10] << 8 | pos[11]), c.position) << x;
    }
    // Refused are a line without an offset, an offset of 1001, an address that is no number, and a
    // line with a word too many.
    for (const char* bad : {"skew 100\n", "skew 100 1001\n", "skew x 1\n", "skew 1 2 3\n"})
        EXPECT_FALSE(
            DiscDescription::Parse(std::string(bad) + "track mode1 length=10\n", ".", error))
            << bad;
}

TEST_F(Drive, McnAndIsrcSubChannel) {
    drive.InsertDisc(Shipped("audio"), true);
    auto mcn = Run({0x42, 0, 0x40, 2, 0, 0, 0, 0, 0x18, 0}).dataIn;
    ASSERT_EQ(mcn.size(), 24u);
    EXPECT_EQ(mcn[8], 0x80);
    // The 13 digits are followed by a zero byte. The length 14 is passed so that the expected
    // string keeps it.
    EXPECT_EQ(std::string(mcn.begin() + 9, mcn.begin() + 23), std::string("4006381333931\0", 14));
    auto isrc = Run({0x42, 0, 0x40, 3, 0, 0, 2, 0, 0x18, 0}).dataIn;
    // Bit 7 of byte 8 says whether a code was found. A track without an ISRC answers with that bit
    // clear, but a track number not on the disc is refused.
    EXPECT_EQ(isrc[8], 0x80);
    EXPECT_EQ(std::string(isrc.begin() + 9, isrc.begin() + 21), "DEA120000002");
    EXPECT_EQ(isrc[6], 2);
    EXPECT_EQ(Run({0x42, 0, 0x40, 3, 0, 0, 3, 0, 0x18, 0}).dataIn[8], 0); // none on track 3
    EXPECT_EQ(Sense(Run({0x42, 0, 0x40, 3, 0, 0, 9, 0, 0x18, 0})),
              (std::vector<uint8_t>{5, 0x24, 0}));
}

TEST_F(Drive, SpeedPageSetsTheProgramTimeAReadTakes) {
    drive.InsertDisc(Shipped("data"), true);
    struct Case {
        uint8_t code;
        // Times are rounded up to whole milliseconds: at 1X, 25 / 75 s is 333.3 and gives 334, and
        // at 40X 8.33 gives 9.
        uint32_t ms; // 25 sectors at code's speed
    } cases[] = {{0, 334}, {1, 167}, {2, 84}, {3, 42}, {5, 17}, {6, 9}};
    for (const Case& c : cases) {
        // MODE SELECT with a 4-byte header and no block descriptor, then page 0x31 with two bytes,
        // the first being the speed code. Together these are the 8 bytes named in the command.
        auto r = Run({0x15, 0, 0, 0, 8, 0}, 0, {0, 0, 0, 0, 0x31, 2, c.code, 1});
        ASSERT_EQ(r.targetStatus, 0);
        EXPECT_EQ(drive.SectorsPerSecond(), 75.0 * CdDrive::kSpeedFactor[c.code]);
        // Clearing the list here leaves just the sleep of the read that follows.
        time.sleeps.clear();
        ASSERT_EQ(Run({0x28, 0, 0, 0, 0, 0, 0, 0, 25, 0}).targetStatus, 0);
        EXPECT_EQ(time.sleeps, std::vector<uint32_t>{c.ms}) << int(c.code);
    }
    // A run of reads takes its speed's time: after the one above, 3 x 25 more sectors at 40X
    // make 4 x 25 sectors in 34 ms, not 4 x 9.
    time.sleeps.clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run({0x28, 0, 0, 0, 0, uint8_t(25 * i), 0, 0, 25, 0}).targetStatus, 0);
    // Counted from the start of the run, 25, 50, 75 and 100 sectors at 3000 a second are due after
    // 9, 17, 25 and 34 ms. Each read sleeps for the difference to the one before. Rounding each
    // read by itself would add up to 36.
    EXPECT_EQ(time.sleeps, (std::vector<uint32_t>{8, 8, 9}));
    EXPECT_EQ(Sense(Run({0x15, 0, 0, 0, 8, 0}, 0, {0, 0, 0, 0, 0x31, 2, 7, 1})),
              (std::vector<uint8_t>{5, 0x26, 0}));
    // A refused speed code must leave the earlier setting as it was.
    EXPECT_EQ(drive.SpeedCode(), 6);
    // The data and audio modes: 2352-byte blocks make READ(10) raw.
    ASSERT_EQ(Run({0x15, 0, 0, 0, 0x14, 0}, 0,
                  {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30, 1, 6, 0x11, 0, 1, 0, 0, 0})
                  .targetStatus,
              0);
    // The parameter list before this has a block descriptor with length 0x0930 = 2352. READ(10)
    // therefore returns the sync pattern as well, and byte 1 is 0xFF.
    auto raw = Run({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    ASSERT_EQ(raw.dataIn.size(), 2352u);
    EXPECT_EQ(raw.dataIn[1], 0xFF);
    // Block length 0x0800 = 2048 brings user data back. The list is 16 bytes: header 4, block
    // descriptor 8, speed page 4.
    ASSERT_EQ(
        Run({0x15, 0, 0, 0, 0x10, 0}, 0, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x08, 0, 0x31, 2, 6, 0})
            .targetStatus,
        0);
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}).dataIn.size(), 2048u);
}

// Stands in for the measuring half of the analyzer: it records the calls and measures nothing.
struct RecordingSide : MeasurementSide {
    std::vector<std::pair<int32_t, uint32_t>> reads;
    int changes = 0;
    void OnSectorsRead(int32_t lba, uint32_t count) override { reads.emplace_back(lba, count); }
    // The result says whether the command was taken. Opcode 0xEA is accepted without touching the
    // response, which leaves its good status; for other opcodes the drive answers on its own.
    bool ExecuteVendor(const ScsiCommand& c, ScsiResponse&) override { return c.Opcode() == 0xEA; }
    void OnMediumChanged() override { ++changes; }
};

TEST_F(Drive, AnalyzerReportsReadsAndChangesAndRoutesVendorCommands) {
    drive.InsertDisc(Shipped("audio"), true);
    // With no side attached, the vendor command is an unknown opcode (5/20).
    EXPECT_EQ(Sense(Run({0xEA, 0x15, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0})),
              (std::vector<uint8_t>{5, 0x20, 0}));
    RecordingSide side;
    drive.SetMeasurementSide(&side);
    EXPECT_EQ(Run({0xEA, 0x15, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}).targetStatus, 0);
    // This opcode is offered to the side too, but it declines, so the host sees the same error as
    // without a side.
    EXPECT_EQ(Sense(Run({0xF3, 0x1F, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
              (std::vector<uint8_t>{5, 0x20, 0}));
    // Byte 10 selects what 0xD8 returns: 3 gives 96 bytes of sub-code for each sector, 0 gives
    // 2352 bytes of audio.
    auto sub = Run({0xD8, 0, 0, 0, 0, 75, 0, 0, 0, 3, 3, 0});
    ASSERT_EQ(sub.dataIn.size(), 3u * 96);
    auto cdda = Run({0xD8, 0, 0, 0, 0, 75, 0, 0, 0, 2, 0, 0});
    ASSERT_EQ(cdda.dataIn.size(), 2u * 2352);
    // Both forms are reported with start and count, so a read of sub-code alone counts as reading
    // the disc.
    EXPECT_EQ(side.reads, (std::vector<std::pair<int32_t, uint32_t>>{{75, 3}, {75, 2}}));
    // The Q bits of the sub-code read: track 1, index 1, absolute 00:03:00.
    uint8_t q[12] = {};
    for (int i = 0; i < 96; ++i)
        q[i / 8] |= uint8_t(((sub.dataIn[size_t(i)] >> 6) & 1) << (7 - i % 8));
    EXPECT_EQ(q[1], 0x01);
    EXPECT_EQ(q[2], 1);
    // LBA 75 plus 150 is 225 sectors, which is three seconds and no frames.
    EXPECT_EQ(q[8], 0x03);
    EXPECT_EQ(q[9], 0);
    drive.ToggleTray();
    EXPECT_TRUE(drive.TrayOpen());
    EXPECT_FALSE(drive.DiscReady());
    drive.ToggleTray();
    // Opening and closing the tray each count as one change. The insertion does not, because the
    // side was attached after it.
    EXPECT_EQ(side.changes, 2);
    EXPECT_EQ(drive.ErrorsAt(0).e11, 5);
    // The side is a local of this test and is gone before the fixture's drive, so the pointer is
    // taken back first.
    drive.SetMeasurementSide(nullptr);
}

TEST_F(Drive, LbaFaultsFailReadsThatCoverThem) {
    drive.InsertDisc(Shipped("data"), true);
    LbaFault f;
    // The range includes both ends: the last sector, 101, fails a read of its own further down.
    f.first = 100, f.last = 101;
    f.sense.key = 3, f.sense.asc = 0x11;
    drive.AddLbaFault(f);
    // The read covers 90 to 109, so the fault lies in its middle. It fails as a whole, and the
    // good sectors before the fault are not returned.
    auto r = Run({0x28, 0, 0, 0, 0, 90, 0, 0, 20, 0});
    EXPECT_EQ(Sense(r), (std::vector<uint8_t>{3, 0x11, 0}));
    // Bit 7 of the first sense byte says that the information field is valid. The field is bytes 3
    // to 6, so byte 6 holds the low part of the address.
    EXPECT_EQ(r.sense[0] & 0x80, 0x80);
    EXPECT_EQ(r.sense[6], 100); // information: the first bad LBA
    EXPECT_TRUE(r.dataIn.empty());
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0, 80, 0, 0, 20, 0}).targetStatus, 0); // ends at 99
    EXPECT_EQ(Sense(Run({0xA8, 0, 0, 0, 0, 101, 0, 0, 0, 1, 0, 0})),
              (std::vector<uint8_t>{3, 0x11, 0}));
    // The struct is reset so that nothing of the first fault carries over.
    f = LbaFault{};
    f.first = f.last = 200, f.sense.key = 4, f.sense.asc = 0x44, f.remaining = 1, f.opcode = 0xA8;
    drive.ClearLbaFaults();
    drive.AddLbaFault(f);
    // A read with another opcode passes and does not use up the fault's single count; otherwise
    // the READ(12) after it would succeed.
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0, 200, 0, 0, 1, 0}).targetStatus, 0); // other opcode
    EXPECT_EQ(Sense(Run({0xA8, 0, 0, 0, 0, 200, 0, 0, 0, 1, 0, 0})),
              (std::vector<uint8_t>{4, 0x44, 0}));
    EXPECT_EQ(Run({0xA8, 0, 0, 0, 0, 200, 0, 0, 0, 1, 0, 0}).targetStatus, 0); // spent
}

TEST(PlainDriveTest, ReadCdRefusalAndReadOffset) {
    auto disc = Shipped("mixed");
    DriveIdentity id;
    id.vendor = "EMULATED";
    id.product = "PLAIN CD-ROM";
    // The second argument says whether READ CD is supported, the third is the read offset in
    // samples.
    PlainDrive refusing(id, false, 0);
    PlainDrive shifted(id, true, 30);
    for (PlainDrive* d : {&refusing, &shifted}) {
        // A clock that stands still and a sleep that does nothing: timing plays no part here.
        d->SetTiming([] { return uint64_t(0); }, [](uint32_t) {});
        d->InsertDisc(disc, true);
    }
    auto run = [](PlainDrive& d, std::vector<uint8_t> cdb) {
        ScsiCommand c;
        c.cdb = std::move(cdb);
        c.direction = DataDirection::In;
        c.transferLength = 65536;
        ScsiResponse r;
        d.Execute(c, r);
        return r;
    };
    // READ CD for two sectors from 0x0960 = 2400, with byte 9 asking for user data. For audio that
    // is the full 2352 bytes, for a mode 1 sector 2048.
    const std::vector<uint8_t> readCd = {0xBE, 0, 0, 0, 0x09, 0x60, 0, 0, 2, 0x10, 0, 0};
    auto refused = run(refusing, readCd);
    ASSERT_EQ(refused.targetStatus, 2);
    EXPECT_EQ(refused.sense[2], 5);
    // The same stream, 30 samples on.
    auto audio = run(shifted, readCd);
    ASSERT_EQ(audio.dataIn.size(), 2u * 2352);
    std::vector<uint8_t> expected(2 * 2352);
    // A stereo sample has 4 bytes and a sector 588 samples, so two sectors are 1176 samples or
    // 4704 bytes. The expected data is taken from the disc, starting 30 samples later.
    disc->AudioSamples(2400LL * 588 + 30, 2 * 588, expected.data());
    EXPECT_EQ(audio.dataIn, expected);
    std::vector<uint8_t> unshifted(2 * 2352);
    disc->AudioSamples(2400LL * 588, 2 * 588, unshifted.data());
    // Guards the comparison above, which would also hold without an offset if the audio were the
    // same at both places.
    EXPECT_NE(audio.dataIn, unshifted);
    // The vendor audio read goes through the same offset; user data of the data track.
    EXPECT_EQ(run(shifted, {0xD8, 0, 0, 0, 0x09, 0x60, 0, 0, 0, 2, 0, 0}).dataIn, expected);
    auto data = run(shifted, {0xBE, 0, 0, 0, 0, 16, 0, 0, 1, 0x10, 0, 0});
    ASSERT_EQ(data.dataIn.size(), 2048u);
    // Sector 16 arrives unshifted, with the descriptor type 1 in its first byte: the sample offset
    // applies to audio and not to data.
    EXPECT_EQ(data.dataIn[0], 1);
    // Refusing READ CD does not affect the other commands. The TOC reply is 4 bytes and six
    // entries of 11.
    EXPECT_EQ(run(refusing, {0x43, 0, 2, 0, 0, 0, 1, 0x04, 0xB3, 0}).dataIn.size(), 4u + 66);
}

// A read of no sectors transfers nothing and is no error, wherever it would start: before the
// disc, past its lead-out, at the end of the address range.
TEST(PlainDriveTest, ReadCdOfNoSectorsOutsideEveryTrack) {
    DriveIdentity id;
    id.vendor = "EMULATED";
    id.product = "PLAIN CD-ROM";
    PlainDrive drive(id, true, 0);
    drive.SetTiming([] { return uint64_t(0); }, [](uint32_t) {});
    drive.InsertDisc(Shipped("mixed"), true);
    // As signed numbers these are -4096, 1048576, the largest address, and -1, which lies in the
    // first pregap.
    for (uint32_t lba : {0xFFFFF000u, 0x00100000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        // Selection 0x10 asks for user data, 0xF8 for the whole sector. The size of a sector
        // depends on this, so both are tried.
        for (uint8_t what : {uint8_t(0x10), uint8_t(0xF8)}) {
            SCOPED_TRACE(testing::Message() << std::hex << lba << " " << int(what));
            ScsiCommand c;
            // The zero fill leaves the transfer length in bytes 6 to 8 at zero, which is the point
            // of the test. The address and the selection are filled in afterwards.
            c.cdb.assign(12, 0);
            c.cdb[0] = 0xBE;
            for (int i = 0; i < 4; ++i)
                c.cdb[size_t(2 + i)] = uint8_t(lba >> (24 - 8 * i));
            c.cdb[9] = what;
            c.direction = DataDirection::In;
            c.transferLength = 65536;
            ScsiResponse r;
            drive.Execute(c, r);
            EXPECT_EQ(r.targetStatus, 0);
            EXPECT_TRUE(r.dataIn.empty());
        }
    }
}

TEST(DiscControl, InsertRemoveSwapTrayAndLbaFaultsOverTheControlInterface) {
    TestBench bench;
    std::string error;
    ASSERT_TRUE(bench.Load("adapter 0\n"
                           "drive 0:0 vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=D"
                           " disc=audio\n"
                           "drive 0:1 vendor=X product=Y letter=E read-cd=no read-offset=-6\n"
                           "drive 0:2 type=0 vendor=DISK product=Z\n",
                           error))
        << error;
    // Handle takes the words of one control request and returns the reply as text. It begins with
    // "ok" or "error", and a disc or tray request that succeeds adds the drive's new state.
    const Bench& ctl = bench.bench;
    EXPECT_EQ(ctl.Handle({"disc", "D", "show"}),
              "ok\ntray=closed disc=\"AUDIO TEST\" state=ready speed=40X\n");
    // A loaded drive refuses an insert, and the disc in it stays. Comparing rfind from position 0
    // with 0 tests that the reply starts with this text.
    EXPECT_EQ(ctl.Handle({"disc", "D", "insert", "data"}).rfind("error drive D holds a disc", 0),
              0u);
    // Unlike an insert, a swap replaces the disc. The new one has to spin up, whereas the disc
    // named in the bench file was ready from the start.
    EXPECT_EQ(ctl.Handle({"disc", "D", "swap", "data"}),
              "ok\ntray=closed disc=\"DATA TEST\" state=becoming-ready speed=40X\n");
    EXPECT_EQ(ctl.Handle({"tray", "E", "open"}),
              "ok\ntray=open disc=\"none\" state=no-medium speed=40X\n");
    // The tray was left open by the request before; inserting a disc closes it.
    EXPECT_EQ(ctl.Handle({"disc", "E", "insert", "mixed"}).substr(0, 28),
              "ok\ntray=closed disc=\"MIXED T");
    EXPECT_EQ(ctl.Handle({"disc", "E", "remove"}).substr(0, 30),
              "ok\ntray=closed disc=\"none\" sta");
    // Drive 0:2 has no letter and is addressed by adapter and target. With type=0 it is no disc
    // drive, so disc requests are refused.
    EXPECT_EQ(ctl.Handle({"disc", "0:2", "show"}), "error drive 0:2 holds no disc\n");
    EXPECT_EQ(ctl.Handle({"disc", "D", "insert", "../x"}).substr(0, 6), "error ");
    EXPECT_EQ(ctl.Handle({"lba-fault", "D", "16", "to=20", "key=3", "asc=0x11", "count=2"}),
              "ok\n");
    // A range that ends before it starts is refused rather than swapped round.
    EXPECT_EQ(ctl.Handle({"lba-fault", "D", "16", "to=10"}), "error to= lies before the LBA\n");
    EXPECT_EQ(ctl.Handle({"clear-lba-faults", "D"}), "ok\n");
    // A bench naming a disc that is not there names the line.
    TestBench other;
    // A second bench is used so that the failed load does not disturb the one above.
    EXPECT_FALSE(other.Load("adapter 0\ndrive 0:0 vendor=X product=Y disc=nothing-here\n", error));
    EXPECT_EQ(error.rfind("line 2: no shipped disc 'nothing-here'", 0), 0u) << error;
}

} // namespace

namespace {
// ---- DVD media ----------------------------------------------------------------------------

std::shared_ptr<const CdDisc> Described(const std::string& text) {
    std::string error;
    auto disc = DiscDescription::Parse(text, ".", error);
    // The text is printed along with the error, since the table-driven tests below build it from
    // parts.
    EXPECT_TRUE(disc) << error << "\n" << text;
    return disc;
}

// Reads three bytes, high byte first. The index is not checked, so callers test the reply's size
// before they use it.
uint32_t Be24At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2];
}

// READ DVD STRUCTURE with an allocation length of 0x0804 = 2052: the 4-byte header and a 2048-byte
// structure. Shorter structures are returned at their own size.
std::vector<uint8_t> DvdStructure(uint8_t format, uint8_t layer = 0, uint32_t lba = 0) {
    return {0xAD,
            0,
            uint8_t(lba >> 24),
            uint8_t(lba >> 16),
            uint8_t(lba >> 8),
            uint8_t(lba),
            layer,
            format,
            0x08,
            0x04,
            0,
            0};
}

// Each kind: its profile (current in the list), the book type and layer byte of its physical
// format, and the data area of each layer as physical sectors; a layer the disc does not have
// is refused.
TEST_F(Drive, DvdKindsGiveTheirProfileBookTypeAndLayers) {
    struct Case {
        const char* settings;
        uint16_t profile;
        uint8_t book, layerByte;
        uint32_t end0, layer0End; // layer 0's end and layer-0 end fields
        int64_t end1;             // layer 1's end field; -1: no layer 1
    };
    // A data area starts at physical sector 0x30000. On a parallel path layer 1 starts there
    // again, so its 40000 sectors end at 0x30000 + 39999 = 0x39C3F. On an opposite path it runs
    // back from the complement of layer 0's end: 0xFC15A0 + 39999 = 0xFCB1DF. Without layer0= the
    // sectors are divided evenly.
    const Case cases[] = {
        {"medium=dvd-rom", 0x10, 0x0, 0x01, 0x30000 + 99999, 0, -1},
        {"medium=dvd-r", 0x11, 0x2, 0x02, 0x30000 + 99999, 0, -1},
        {"medium=dvd-rw", 0x13, 0x3, 0x04, 0x30000 + 99999, 0, -1},
        {"medium=dvd+r", 0x1B, 0xA, 0x02, 0x30000 + 99999, 0, -1},
        {"medium=dvd+rw", 0x1A, 0x9, 0x04, 0x30000 + 99999, 0, -1},
        // Parallel paths: each layer its own area; 60000 sectors on layer 0, 40000 on 1.
        {"medium=dvd-r-dl layer0=60000", 0x15, 0x2, 0x22, 0x3EA5F, 0, 0x39C3F},
        {"medium=dvd+r-dl path=parallel layer0=60000", 0x2B, 0xE, 0x22, 0x3EA5F, 0, 0x39C3F},
        {"medium=dvd-rom layers=2 path=parallel", 0x10, 0x0, 0x21, 0x30000 + 49999, 0,
         0x30000 + 49999},
        // Opposite path: the area ends at the complement of the layer-0 sector where layer 1
        // ends; layer 1 answers as layer 0.
        {"medium=dvd-rom layers=2 path=opposite layer0=60000", 0x10, 0x0, 0x31, 0xFCB1DF, 0x3EA5F,
         0xFCB1DF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        drive.InsertDisc(
            Described(std::string("disc name=D ") + c.settings + "\ntrack mode1 length=100000\n"),
            true);
        // GET CONFIGURATION for the current features. Bytes 6 and 7 of its header are the current
        // profile.
        auto config = Run({0x46, 1, 0, 0, 0, 0, 0, 0x01, 0, 0}).dataIn;
        ASSERT_GE(config.size(), 8u);
        EXPECT_EQ(config[6] << 8 | config[7], c.profile);
        auto pf = Run(DvdStructure(0)).dataIn;
        ASSERT_EQ(pf.size(), 2052u);
        // The structure begins after the 4-byte header. The book type is the high half of its
        // first byte; its three sector fields are 24-bit numbers, each after a zero byte.
        EXPECT_EQ(pf[4] >> 4, c.book);
        EXPECT_EQ(pf[6], c.layerByte);
        EXPECT_EQ(Be24At(pf, 9), 0x30000u);
        EXPECT_EQ(Be24At(pf, 13), c.end0);
        EXPECT_EQ(Be24At(pf, 17), c.layer0End);
        auto layer1 = Run(DvdStructure(0, 1));
        // A marker of -1 fits because the field is wider than a sector number and signed; a
        // single-layer disc must refuse layer 1.
        if (c.end1 < 0) {
            EXPECT_EQ(Sense(layer1), (std::vector<uint8_t>{5, 0x24, 0}));
        } else {
            ASSERT_EQ(layer1.dataIn.size(), 2052u);
            EXPECT_EQ(Be24At(layer1.dataIn, 13), uint32_t(c.end1));
        }
        auto info = Run({0x51, 0, 0, 0, 0, 0, 0, 0, 0x24, 0}).dataIn;
        // The low half of the layer byte is 4 for rewritable media, and for those the erasable bit
        // 0x10 is expected on top of 0x0E.
        EXPECT_EQ(info[2], (c.layerByte & 0x0F) == 0x04 ? 0x1E : 0x0E); // complete; erasable
    }
}

// The structures by format: copyright with the regions kept out, a sector's management
// data, the media id where each family keeps it, write protection and the -R time stamp;
// formats a kind lacks, and every format on a CD, are refused.
TEST_F(Drive, DvdStructuresByFormatAndKind) {
    using S = std::vector<uint8_t>;
    drive.InsertDisc(Described("disc name=V medium=dvd-rom css=yes region=2,4 "
                               "css-sectors=300-399\ntrack mode1 length=1000\n"),
                     true);
    auto copyright = Run(DvdStructure(0x01)).dataIn;
    // A set bit shuts a region out. With regions 2 and 4 allowed, bits 1 and 3 are clear, which
    // makes 0xF5. The 1 before it says that the disc is protected.
    EXPECT_EQ(copyright, (S{0, 6, 0, 0, 0x01, 0xF5, 0, 0}));
    // The management data is asked for by sector. 299 is just before the protected range and 300
    // is its first sector, where bit 0x40 is added.
    EXPECT_EQ(Run(DvdStructure(0x05, 0, 299)).dataIn[4], 0x80);
    EXPECT_EQ(Run(DvdStructure(0x05, 0, 300)).dataIn[4], 0xC0);
    EXPECT_EQ(Run(DvdStructure(0xC0)).dataIn.size(), 8u);
    for (uint8_t format : {0x0E, 0x0F, 0x11, 0x22})
        EXPECT_EQ(Sense(Run(DvdStructure(format))), (S{5, 0x24, 0})) << int(format);

    drive.InsertDisc(Described("disc name=R medium=dvd-r media-id=ABCDEFGHIJKL\n"
                               "track mode1 length=1000\n"),
                     true);
    auto prerecorded = Run(DvdStructure(0x0E)).dataIn;
    // The twelve characters are stored as two groups of six, with other bytes in between.
    EXPECT_EQ(std::string(prerecorded.begin() + 21, prerecorded.begin() + 27), "ABCDEF");
    EXPECT_EQ(std::string(prerecorded.begin() + 29, prerecorded.begin() + 35), "GHIJKL");
    EXPECT_EQ(Run(DvdStructure(0x0F)).targetStatus, 0);
    EXPECT_EQ(Run(DvdStructure(0x01)).dataIn[4], 0x00);
    EXPECT_EQ(Sense(Run(DvdStructure(0x11))), (S{5, 0x24, 0}));

    drive.InsertDisc(Described("disc name=P medium=dvd+r media-id=MAKERXYZ/T02/7\n"
                               "track mode1 length=1000\n"),
                     true);
    auto adip = Run(DvdStructure(0x11)).dataIn;
    // The + family splits its id at the slashes: maker in 8 bytes, type in 3, and the revision as
    // a number, not as the character 7.
    EXPECT_EQ(std::string(adip.begin() + 23, adip.begin() + 31), "MAKERXYZ");
    EXPECT_EQ(std::string(adip.begin() + 31, adip.begin() + 34), "T02");
    EXPECT_EQ(adip[34], 7);
    EXPECT_EQ(Sense(Run(DvdStructure(0x0E))), (S{5, 0x24, 0}));
    EXPECT_EQ(Sense(Run(DvdStructure(0x0F))), (S{5, 0x24, 0}));

    drive.InsertDisc(Shipped("data"), true);
    // On a CD the refusal is an incompatible medium (5/30/02). The invalid field used above is for
    // a DVD that lacks the format.
    EXPECT_EQ(Sense(Run(DvdStructure(0x00))), (S{5, 0x30, 0x02}));
}

// GET CONFIGURATION by request type: every feature from the starting one, the current ones,
// or the starting one alone.
TEST_F(Drive, GetConfigurationByRequestType) {
    drive.InsertDisc(Described("disc name=D medium=dvd+rw\ntrack mode1 length=1000\n"), true);
    // Returns the feature codes of a reply in their order and checks the header on the way: the
    // length, which leaves out its own four bytes, and the current profile 0x1A.
    auto features = [&](uint8_t type, uint16_t from) {
        auto d = Run({0x46, type, uint8_t(from >> 8), uint8_t(from), 0, 0, 0, 0x04, 0, 0}).dataIn;
        std::vector<uint16_t> codes;
        EXPECT_EQ((size_t(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3]) + 4, d.size());
        // A feature has four bytes and then as many more as its last byte says, so the loop steps
        // by that number to find the next code.
        for (size_t at = 8; at + 4 <= d.size(); at += 4 + d[at + 3])
            codes.push_back(uint16_t(d[at] << 8 | d[at + 1]));
        EXPECT_EQ(d[7], 0x1A);
        return codes;
    };
    using C = std::vector<uint16_t>;
    // Type 0 lists 0x001E, the CD read feature, although a DVD is loaded; type 1 leaves it out as
    // not current. A start code need not exist: from 2 on, the first current feature is 0x001F.
    // Type 2 with an unknown code gives the bare header.
    EXPECT_EQ(features(0, 0), (C{0x0000, 0x0001, 0x001E, 0x001F}));
    EXPECT_EQ(features(1, 0), (C{0x0000, 0x0001, 0x001F}));
    EXPECT_EQ(features(1, 2), (C{0x001F}));
    EXPECT_EQ(features(2, 0x1E), (C{0x001E}));
    EXPECT_EQ(features(2, 0x99), C{});
    EXPECT_EQ(Sense(Run({0x46, 3, 0, 0, 0, 0, 0, 0x04, 0, 0})), (std::vector<uint8_t>{5, 0x24, 0}));
    // The profile list names the DVD kinds and marks the current one.
    auto list = Run({0x46, 2, 0, 0, 0, 0, 0, 0x04, 0, 0}).dataIn;
    std::vector<std::pair<uint16_t, int>> profiles;
    // The profile list is the first feature, at byte 8. Its length is in byte 11 and its entries
    // of four bytes follow from 12, with bit 0 of the third marking the current profile.
    for (size_t at = 12; at + 4 <= 12 + size_t(list[11]); at += 4)
        profiles.emplace_back(uint16_t(list[at] << 8 | list[at + 1]), list[at + 2] & 1);
    for (uint16_t p : {0x10, 0x11, 0x13, 0x15, 0x1A, 0x1B, 0x2B, 0x08})
        EXPECT_NE(std::find(profiles.begin(), profiles.end(), std::make_pair(p, p == 0x1A ? 1 : 0)),
                  profiles.end())
            << p;
}

// DVD reads take their time at 2X to 16X of 1,385,000 bytes/s; scrambled sectors are refused
// without authentication.
TEST_F(Drive, DvdSpeedsAndScrambledSectors) {
    drive.InsertDisc(Described("disc name=V medium=dvd-rom css=yes region=1 css-sectors=500-599\n"
                               "track mode1 length=10000\n"),
                     true);
    // The speed codes are those of the CD test but stand for other factors on a DVD; codes 5 and 6
    // both give 16X.
    const struct {
        uint8_t code;
        int x;
    } cases[] = {{0, 2}, {1, 5}, {2, 8}, {3, 12}, {5, 16}, {6, 16}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run({0x15, 0, 0, 0, 8, 0}, 0, {0, 0, 0, 0, 0x31, 2, c.code, 1}).targetStatus, 0);
        EXPECT_DOUBLE_EQ(drive.SectorsPerSecond(), 1385000.0 * c.x / 2048);
        time.sleeps.clear();
        ASSERT_EQ(Run({0x28, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0}).targetStatus, 0); // 256 sectors
        // At 2X, 256 x 2048 = 524288 bytes at 2770000 a second take 189.3 ms, which rounds up to
        // 190.
        EXPECT_EQ(time.sleeps, std::vector<uint32_t>{uint32_t(
                                   std::ceil(256 * 2048 * 1000.0 / (1385000.0 * c.x)))})
            << int(c.code);
    }
    using S = std::vector<uint8_t>;
    time.sleeps.clear();
    // The read covers 496 to 511 and reaches the protected range at 500. One scrambled sector is
    // enough to refuse it all.
    EXPECT_EQ(Sense(Run({0x28, 0, 0, 0, 0x01, 0xF0, 0, 0, 16, 0})), (S{5, 0x6F, 0x03})); // 496
    EXPECT_EQ(time.sleeps.size(), 1u) << "a refused scrambled read still reads the disc";
    EXPECT_EQ(Sense(Run({0x28, 0, 0, 0, 0x02, 0x57, 0, 0, 1, 0})), (S{5, 0x6F, 0x03})); // 599
    // The reads 600 to 615 and 480 to 495 stay just outside the range at either end, so they
    // succeed.
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0x02, 0x58, 0, 0, 16, 0}).targetStatus, 0);           // 600
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0x01, 0xE0, 0, 0, 16, 0}).targetStatus, 0);           // 480
}

// A blank -R or +R: empty disc information, one blank track of the kind's capacity, no reads.
TEST_F(Drive, BlankDvdRecordables) {
    // Without capacity= the kind decides the size; the second case sets its own.
    const struct {
        const char* settings;
        uint32_t capacity;
    } cases[] = {{"medium=dvd-r", 2298496},
                 {"medium=dvd+r capacity=2295104", 2295104},
                 {"medium=dvd+r-dl", 4173824}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        drive.InsertDisc(Described(std::string("disc name=B blank=yes ") + c.settings + "\n"),
                         true);
        auto info = Run({0x51, 0, 0, 0, 0, 0, 0, 0, 0x24, 0}).dataIn;
        // The two lowest bits are the disc status, and 0 is empty.
        EXPECT_EQ(info[2] & 3, 0);
        // READ TRACK INFORMATION for track 1. The track's size is in bytes 24 to 27, high byte
        // first.
        auto track = Run({0x52, 1, 0, 0, 0, 1, 0, 0, 0x24, 0}).dataIn;
        EXPECT_EQ(uint32_t(track[24] << 24 | track[25] << 16 | track[26] << 8 | track[27]),
                  c.capacity);
        auto pf = Run(DvdStructure(0)).dataIn;
        ASSERT_EQ(pf.size(), 2052u);
        // The physical format can be read even though nothing has been written, and it names a
        // recordable book type. A read of sector 0 is out of range.
        EXPECT_NE(pf[4] >> 4, 0);
        EXPECT_EQ(Sense(Run({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0})),
                  (std::vector<uint8_t>{5, 0x21, 0}));
    }
}

// The shipped DVDs: kind, layers and path, protection and region, media id, blank.
TEST_F(Drive, ShippedDvds) {
    const struct {
        const char* name;
        uint16_t profile;
        uint8_t layerByte;
        uint32_t sectors;
        uint8_t copyright[2]; // protection, regions kept out
        const char* mediaId;  // from format 0x0E or 0x11; "" for none
        uint8_t status;       // disc information byte 2, low bits
    } cases[] = {
        {"dvd-demo", 0x10, 0x01, 1000000, {0, 0}, "", 2},
        {"dvd-video", 0x10, 0x01, 600000, {1, 0xFD}, "", 2},
        {"dvd9-otp", 0x10, 0x31, 4171712, {0, 0}, "", 2},
        {"dvd+r-dl", 0x2B, 0x22, 4173824, {0, 0}, "RVKMEDIAD01", 2},
        {"dvd-r-blank", 0x11, 0x02, 2298496, {0, 0}, "RVKDVDR-0101", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.InsertDisc(Shipped(c.name), true);
        EXPECT_EQ(Run({0x46, 1, 0, 0, 0, 0, 0, 0x01, 0, 0}).dataIn[7], c.profile);
        auto pf = Run(DvdStructure(0)).dataIn;
        ASSERT_EQ(pf.size(), 2052u);
        EXPECT_EQ(pf[6], c.layerByte);
        auto cap = Run({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}).dataIn;
        // The capacity reply gives the last address, so one is added. Its top byte is skipped, as
        // these counts fit in 24 bits. A blank disc has no recorded size to compare.
        if (c.status) EXPECT_EQ(Be24At(cap, 1) + 1, c.sectors);
        auto copyright = Run(DvdStructure(0x01)).dataIn;
        EXPECT_EQ(copyright[4], c.copyright[0]);
        EXPECT_EQ(copyright[5], c.copyright[1]);
        EXPECT_EQ(Run({0x51, 0, 0, 0, 0, 0, 0, 0, 0x24, 0}).dataIn[2] & 3, c.status);
        std::string id;
        // Both places for a media id are tried. A refused format is skipped, so a disc with
        // neither ends with an empty id.
        for (uint8_t format : {0x0E, 0x11}) {
            auto s = Run(DvdStructure(format));
            if (s.targetStatus) continue;
            // The id comes in two pieces: 6 and 6 bytes for format 0x0E, 8 and 3 for 0x11. Zero
            // bytes are left out and the revision is not read, so RVKMEDIA and D01 join to the id
            // in the table.
            for (size_t at :
                 format == 0x0E ? std::vector<size_t>{21, 29} : std::vector<size_t>{23, 31})
                for (size_t i = 0; i < (format == 0x11 && at == 31 ? 3u
                                        : format == 0x11           ? 8u
                                                                   : 6u);
                     ++i)
                    if (s.dataIn[at + i]) id += char(s.dataIn[at + i]);
        }
        EXPECT_EQ(id, c.mediaId);
    }
}

// What a DVD description refuses.
TEST(DvdDescription, Refusals) {
    // Some refusals depend on two settings at once: a three-letter media id is refused for dvd+r
    // because that family wants MAKER/TYPE, while the slashes of that form are refused for dvd-r.
    // With layer0=10 on a 10-sector disc nothing would be left for layer 1.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"disc medium=dvd-r layers=2\ntrack mode1 length=10\n", "two layers"},
        {"disc medium=dvd-r-dl layers=1\ntrack mode1 length=10\n", "dual-layer"},
        {"disc medium=dvd-rom blank=yes\n", "blank DVD"},
        {"disc medium=dvd-rw blank=yes\n", "blank DVD"},
        {"disc medium=dvd-r css=yes\ntrack mode1 length=10\n", "css"},
        {"disc medium=dvd-rom media-id=ABC\ntrack mode1 length=10\n", "media id"},
        {"disc medium=dvd+r media-id=ABC\ntrack mode1 length=10\n", "MAKER/TYPE"},
        {"disc medium=dvd-r media-id=A/B/1\ntrack mode1 length=10\n", "MAKER/TYPE"},
        {"disc medium=dvd-r media-id=ABCDEFGHIJKLM\ntrack mode1 length=10\n", "bad value"},
        {"disc medium=dvd-rom layers=2 layer0=10\ntrack mode1 length=10\n", "layer0"},
        {"disc medium=dvd-rom css-sectors=9-3\ntrack mode1 length=10\n", "bad value"},
        {"disc medium=cd-rom layers=2\ntrack mode1 length=10\n", "for DVDs"},
        {"disc medium=dvd-rom path=sideways\ntrack mode1 length=10\n", "bad value"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DiscDescription::Parse(c.text, ".", error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

} // namespace

namespace {

TEST_F(Drive, CorruptedBytesInEveryReadForm) {
    drive.InsertDisc(Shipped("mixed"), true);
    // Takes the command by value, so the same one can be repeated. It serves for the reads before
    // the corruption as well as for those after it.
    auto clean = [&](std::vector<uint8_t> cdb) { return Run(cdb).dataIn; };
    // Sectors 99 to 101, so that the one to be corrupted has an untouched neighbour on both sides.
    // The audio read starts at 0x095F = 2399 and covers 2400 and 2401.
    const std::vector<uint8_t> read10 = {0x28, 0, 0, 0, 0, 99, 0, 0, 3, 0};
    const std::vector<uint8_t> read12 = {0xA8, 0, 0, 0, 0, 99, 0, 0, 0, 3, 0, 0};
    const std::vector<uint8_t> cdda = {0xD8, 0, 0, 0, 0x09, 0x5F, 0, 0, 0, 3, 0, 0}; // audio
    // These reads have to come before the first AddCorruption, because they are what the later
    // replies are compared with.
    const auto data = clean(read10), raw = clean(read12), audio = clean(cdda);
    ASSERT_EQ(data.size(), 3u * 2048);
    ASSERT_EQ(audio.size(), 3u * 2352);
    Corruption c;
    // The offset counts in the sector as it is sent. Byte 2047 is the last of a 2048-byte block,
    // but in a raw sector it is user byte 2031, after 16 bytes of sync and header.
    c.first = 100, c.last = 100, c.offset = 2047, c.xorMask = 0x5A;
    drive.AddCorruption(c);
    c.first = 2400, c.last = 2401, c.offset = 2351, c.xorMask = 0x01;
    drive.AddCorruption(c);
    // Makes the expected reply from an earlier one by changing the named bytes. The comparison
    // covers the whole reply, so a change in any other byte fails too.
    auto expect = [](std::vector<uint8_t> bytes, std::vector<size_t> at, uint8_t x) {
        for (size_t i : at)
            bytes[i] ^= x;
        return bytes;
    };
    // Sector 100 is the second of the read, so one full block lies before the changed byte.
    EXPECT_EQ(clean(read10), expect(data, {2048 + 2047}, 0x5A));
    EXPECT_EQ(clean(read12), expect(raw, {2352 + 2047}, 0x5A));
    EXPECT_EQ(clean(cdda), expect(audio, {2352 + 2351, 2 * 2352 + 2351}, 0x01));
    // READ(10) of raw blocks after the block length is set to 2352.
    ASSERT_EQ(
        Run({0x15, 0x10, 0, 0, 12, 0}, 0, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30}).targetStatus,
        0);
    EXPECT_EQ(clean(read10), expect(raw, {2352 + 2047}, 0x5A));
    drive.ClearCorruptions();
    // The corruption changes replies and not the disc: once it is cleared, the first bytes are
    // back.
    EXPECT_EQ(clean(read12), raw);
}

TEST_F(Drive, ADvdKeepsItsBlockLength) {
    drive.InsertDisc(Described("disc medium=dvd-rom\nsession\ntrack mode1 length=100\n"), true);
    // The list is a header and a block descriptor asking for 0x0930 = 2352, without a page. A DVD
    // has no raw sectors to give, so the parameter is invalid.
    const auto r = Run({0x15, 0x10, 0, 0, 12, 0}, 0, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30});
    EXPECT_EQ(Sense(r), (std::vector<uint8_t>{5, 0x26, 0}));
    // After the refusal blocks are still 2048 bytes. Setting that same length is accepted.
    EXPECT_EQ(Run({0x28, 0, 0, 0, 0, 20, 0, 0, 2, 0}).dataIn.size(), 2u * 2048);
    EXPECT_EQ(
        Run({0x15, 0x10, 0, 0, 12, 0}, 0, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x08, 0x00}).targetStatus,
        0);
}

TEST(DiscAudio, NoiseAfterDigitalSilenceNeverRepeats) {
    auto disc = Described("disc\nsession\ntrack audio length=1000 silence=600 noise=7\n"
                          "track audio length=300 noise=8\n");
    std::vector<uint8_t> sector(2352);
    // Sector 599 is the last of the silence and must be zero in each byte; the noise starts with
    // 600.
    disc->AudioSamples(599LL * 588, 588, sector.data());
    EXPECT_EQ(sector, std::vector<uint8_t>(2352, 0));
    // The stream from block 600 on differs from itself shifted by any of the first offsets.
    std::vector<uint8_t> stream(40 * 2352);
    disc->AudioSamples(600LL * 588, 40 * 588, stream.data());
    // Rules out that the first noisy sector is silent too, in which case the shifts below would
    // compare nothing of use.
    EXPECT_NE(std::count(stream.begin(), stream.begin() + 2352, 0), 2352);
    std::vector<uint8_t> shifted(2352);
    // The step of 97 samples is no divisor of 588, so the shifts fall at varying places within a
    // sector, over a span of 20 sectors.
    for (int64_t shift = 1; shift < 20 * 588; shift += 97) {
        disc->AudioSamples(600LL * 588 + shift, 588, shifted.data());
        EXPECT_NE(shifted, std::vector<uint8_t>(stream.begin(), stream.begin() + 2352)) << shift;
    }
    // The same samples for any read that reaches them; another seed, other samples.
    std::vector<uint8_t> again(2352);
    disc->AudioSamples(600LL * 588 + 100, 588, again.data());
    // A start 100 samples later is 400 bytes into the stream. Equal bytes show that a sample
    // depends on its position and not on where the read began.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), stream.begin() + 400));
    std::vector<uint8_t> other(2352);
    disc->AudioSamples(1150LL * 588, 588, other.data()); // second track, seed 8
    // The layout is the same and just the second track's seed differs, so a difference at sector
    // 1150 comes from the seed.
    auto same = Described("disc\nsession\ntrack audio length=1000 silence=600 noise=7\n"
                          "track audio length=300 noise=7\n");
    std::vector<uint8_t> seven(2352);
    same->AudioSamples(1150LL * 588, 588, seven.data());
    EXPECT_NE(other, seven);
    std::string error;
    // A seed of zero is refused.
    EXPECT_FALSE(
        DiscDescription::Parse("disc\nsession\ntrack audio length=10 noise=0\n", ".", error));
}

TEST(DiscControl, CorruptOverTheControlInterface) {
    TestBench bench;
    std::string error;
    ASSERT_TRUE(bench.Load("adapter 0\n"
                           "drive 0:0 vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=D"
                           " disc=data\n",
                           error))
        << error;
    const Bench& ctl = bench.bench;
    // Without to= the corruption is for one sector; the next request names a range.
    EXPECT_EQ(ctl.Handle({"corrupt", "D", "100", "offset=20", "xor=0xFF"}), "ok\n");
    EXPECT_EQ(ctl.Handle({"corrupt", "D", "100", "to=120", "offset=2351", "xor=1"}), "ok\n");
    // Offsets go up to 2351, the last byte of a raw sector. The request before this uses that
    // value and is accepted.
    EXPECT_EQ(ctl.Handle({"corrupt", "D", "100", "offset=2352", "xor=1"}),
              "error bad value in 'offset=2352'\n");
    // The mask has no default and must be given. The request after this leaves out offset= and is
    // refused for its range alone.
    EXPECT_EQ(ctl.Handle({"corrupt", "D", "100", "offset=1"}), "error corrupt needs xor=X\n");
    EXPECT_EQ(ctl.Handle({"corrupt", "D", "100", "to=99", "xor=1"}),
              "error to= lies before the LBA\n");
    EXPECT_EQ(ctl.Handle({"clear-corrupt", "D"}), "ok\n");
}

} // namespace
