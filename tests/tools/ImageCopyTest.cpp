// The copy loop of image creation over fake reads and writes, and the CUE sheet beside a CD
// image.
#include <gtest/gtest.h>

#include "CueSheet.h"
#include "ImageCopy.h"

using namespace rvk::image;

namespace {

// Stands in for disc and file at once and keeps a record of both. The callbacks from Io() capture
// this object's address, so it has to stay alive and in place for as long as the CopyIo is used.
struct FakeCopy {
    std::vector<std::pair<uint32_t, uint32_t>> reads; // lba, count
    std::vector<float> progress;
    size_t written = 0;
    // Compared with the first sector of a read only. With reads of 25 from sector 0, 500 matches,
    // while 510 would lie inside a read and never fail.
    int failReadAt = -1; // lba
    bool failWrites = false;
    bool abort = false;
    int abortAfterReads = -1;
    // Room for the longest read, 25 raw blocks of 2352 bytes. Every read hands out this same block
    // of zeros, so the tests check counts and addresses, not content.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(25 * 2352);
    CopyIo Io() {
        CopyIo io;
        // The read is logged before it may fail, so a failed one still counts in reads.
        io.read = [this](ReadForm, uint32_t lba, uint32_t n) -> const uint8_t* {
            reads.push_back({lba, n});
            return int(lba) == failReadAt ? nullptr : buffer.data();
        };
        // A refused write adds nothing, so written holds the accepted bytes alone.
        io.write = [this](const uint8_t*, size_t n) {
            if (failWrites) return false;
            written += n;
            return true;
        };
        // Sets the same flag the tests pass to CopyImage, which is how a cancel arrives in the
        // middle of a copy.
        io.between = [this] {
            if (abortAfterReads >= 0 && int(reads.size()) >= abortAfterReads) abort = true;
        };
        io.progress = [this](float p) { progress.push_back(p); };
        return io;
    }
};

DiscFacts Data(uint32_t sectors) {
    DiscFacts f;
    f.discKind = 2;
    f.firstLeadOut = sectors;
    return f;
}

TEST(ImageCopy, ReadsOf25ProgressAtMultiplesOf270AndTheTail) {
    FakeCopy fake;
    CopyIo io = fake.Io();
    const ImageLayout layout = ImageLayout::ForDisc(Data(2710));
    EXPECT_EQ(CopyImage(layout, 2710, io, fake.abort), CopyEnd::Done);
    EXPECT_EQ(fake.written, 2710u * 2352);
    // 2710 is 108 full reads of 25 and a rest of 10, so the 109th read starts at 2700.
    EXPECT_EQ(fake.reads.size(), 109u);
    EXPECT_EQ(fake.reads.back(), (std::pair<uint32_t, uint32_t>{2700, 10}));
    // 1350 and 2700 are the multiples of 270 that positions 25, 50, ... reach; then the end.
    ASSERT_EQ(fake.progress.size(), 3u);
    EXPECT_FLOAT_EQ(fake.progress[0], 1350.0f / 2710 * 100);
    EXPECT_FLOAT_EQ(fake.progress[1], 2700.0f / 2710 * 100);
    EXPECT_FLOAT_EQ(fake.progress[2], 100.0f);
}

TEST(ImageCopy, FailuresAndCancelEndTheImageAtTheLastGoodBlock) {
    {
        FakeCopy fake;
        // Twenty reads of 25 succeed before the one starting at 500, which leaves exactly 500
        // blocks written.
        fake.failReadAt = 500;
        CopyIo io = fake.Io();
        EXPECT_EQ(CopyImage(ImageLayout::ForDisc(Data(1000)), 1000, io, fake.abort),
                  CopyEnd::ReadError);
        EXPECT_EQ(fake.written, 500u * 2352);
    }
    {
        FakeCopy fake;
        fake.failWrites = true;
        CopyIo io = fake.Io();
        EXPECT_EQ(CopyImage(ImageLayout::ForDisc(Data(1000)), 1000, io, fake.abort),
                  CopyEnd::WriteError);
        // The first refused write ends the copy before another read is sent.
        EXPECT_EQ(fake.reads.size(), 1u);
    }
    {
        // Cancel during the second session of a CD Enhanced disc.
        DiscFacts f;
        f.discKind = 16;
        f.firstLeadOut = 1000;
        f.secondStart = 12400;
        f.secondLeadOut = 13400;
        FakeCopy fake;
        fake.abortAfterReads = 42; // 40 reads of the first session, two of the second
        CopyIo io = fake.Io();
        EXPECT_EQ(CopyImage(ImageLayout::ForDisc(f), 13400, io, fake.abort), CopyEnd::Cancelled);
        EXPECT_EQ(fake.reads.size(), 42u);
        // The copy jumps from sector 999 to 12400: the gap between the sessions is not read.
        EXPECT_EQ(fake.reads[40].first, 12400u);
        // The block of the 42nd read is still written; the cancel takes effect after it.
        EXPECT_EQ(fake.written, 42u * 25 * 2352);
    }
}

TEST(CueSheet, TracksModesAndNames) {
    // Starts are in frames, 75 to a second: 4500 is one minute, and 20000 is 266 seconds and 50
    // frames, which gives 04:26:50.
    const std::vector<CueTrack> tracks = {
        {1, CueTrack::Mode1, 0}, {2, CueTrack::Audio, 4500}, {3, CueTrack::Mode2, 20000}};
    EXPECT_EQ(CueSheetText("disc.bin", tracks),
              "FILE \"disc.bin\" BINARY\r\n"
              "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    INDEX 01 01:00:00\r\n"
              "  TRACK 03 MODE2/2352\r\n    INDEX 01 04:26:50\r\n");
    // A name a sheet cannot quote gets none.
    EXPECT_FALSE(CueSheetText("my \"best\".bin", tracks));
    EXPECT_FALSE(CueSheetText("two\nlines.bin", tracks));
    EXPECT_EQ(CuePathOf("/tmp/a/disc.bin"), "/tmp/a/disc.cue");
    // The dot of a folder is no extension, and neither is the leading dot of the name below, so
    // both get .cue appended rather than replaced.
    EXPECT_EQ(CuePathOf("/tmp/a.b/disc"), "/tmp/a.b/disc.cue");
    EXPECT_EQ(CuePathOf("/tmp/.hidden"), "/tmp/.hidden.cue");
    // The 12 sync bytes of a raw CD sector, then its header, whose last byte (15) holds the mode.
    uint8_t sector[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    sector[15] = 2;
    EXPECT_EQ(DataModeOf(sector), CueTrack::Mode2);
    sector[15] = 1;
    EXPECT_EQ(DataModeOf(sector), CueTrack::Mode1);
    sector[3] = 0;
    sector[15] = 2;
    EXPECT_EQ(DataModeOf(sector), CueTrack::Mode1); // no sync: no header to go by
}

} // namespace
