/*
 * Checks how the facts of a disc (its kind, whether it is a DVD, and its session boundaries) turn
 * into the regions of an image, the form each sector is read in, and the byte sizes. Most tests
 * fill a DiscFacts by hand, pass it to ImageLayout::ForDisc and query the result; the last one
 * gets the facts from document-like tables through DiscFactsOf first. CD boundaries come in as
 * absolute addresses, 150 above the sector numbers in the regions, while DVD boundaries are used
 * as they are.
 */
#include <gtest/gtest.h>

#include "ImageLayout.h"

using namespace rvk::image;

namespace {

// A first session from 150 to 20150 (its first track at 150); a second from 31550 to 40000.
DiscFacts Facts(uint8_t kind, bool dvd = false) {
    DiscFacts f;
    f.discKind = kind;
    f.dvd = dvd;
    // Both variants describe the same disc: each DVD value is its CD value less 150, so the
    // expected regions come out alike.
    f.firstTrackStart = dvd ? 0 : 150;
    f.firstLeadOut = dvd ? 20000 : 20150;
    f.secondStart = dvd ? 30000 : 31550;
    f.secondLeadOut = dvd ? 38450 : 40000;
    return f;
}

struct Case {
    const char* name;
    DiscFacts facts;
    std::vector<ImageRegion> regions;
    uint32_t blockSize;
    // The gap has its own expectation because FormAt also answers for sectors that belong to no
    // region.
    ReadForm formAt0, formInGap, formInSecond;
    uint64_t imageBytes;
};

TEST(ImageLayout, RegionsReadFormsAndSizesByDiscKind) {
    const ImageRegion cdda{0, 20000, 0, ReadForm::Cdda};
    const ImageRegion raw{0, 20000, 0, ReadForm::Raw};
    // Start is 31550 - 150. The count is one less than the distance to the lead-out, 40000 - 31550
    // - 1 = 8449, and the image position follows the 20000 blocks of the first region.
    const ImageRegion second{31400, 8449, 20000, ReadForm::Raw};
    const ReadForm C = ReadForm::Cdda, R = ReadForm::Raw, D = ReadForm::Data;
    // Facts always fills in a second session, so the kind alone decides whether it becomes a
    // region: here only 8 and 16 do that, giving 20000 + 8449 = 28449 blocks.
    const Case cases[] = {
        {"audio", Facts(1), {cdda}, 2352, C, C, C, 20000ull * 2352},
        {"data", Facts(2), {raw}, 2352, R, R, R, 20000ull * 2352},
        {"mixed mode", Facts(4), {raw}, 2352, R, R, R, 20000ull * 2352},
        {"multi-session", Facts(8), {cdda, second}, 2352, C, C, R, 28449ull * 2352},
        {"CD Enhanced", Facts(16), {cdda, second}, 2352, C, C, R, 28449ull * 2352},
        {"audio sessions", Facts(32), {raw}, 2352, R, R, R, 20000ull * 2352},
        {"data sessions", Facts(128), {raw}, 2352, R, R, R, 20000ull * 2352},
        {"DVD", Facts(2, true), {{0, 20000, 0, D}}, 2048, D, D, D, 20000ull * 2048},
        {"two-session DVD",
         Facts(8, true),
         {{0, 20000, 0, D}, {30000, 8449, 20000, D}},
         2048,
         D,
         D,
         D,
         28449ull * 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageLayout layout = ImageLayout::ForDisc(c.facts);
        EXPECT_EQ(layout.Regions(), c.regions);
        EXPECT_EQ(layout.BlockSize(), c.blockSize);
        EXPECT_EQ(layout.FormAt(0), c.formAt0);
        // 25000 lies between the sessions, 35000 in the second.
        EXPECT_EQ(layout.FormAt(25000), c.formInGap);
        // With one region its form also holds past its end. With two, the gap keeps the form of
        // the first, and the change comes with the second.
        EXPECT_EQ(layout.FormAt(35000), c.formInSecond);
        EXPECT_EQ(layout.ImageBytes(), c.imageBytes);
        EXPECT_EQ(layout.AudioFirst(), c.formAt0 == ReadForm::Cdda);
    }
}

TEST(ImageLayout, SingleSessionFromSectorZeroToLeadOut) {
    DiscFacts f;
    f.discKind = 2;
    f.firstLeadOut = 1000;
    EXPECT_EQ(ImageLayout::ForDisc(f).ImageBytes(), 1000u * 2352);
    f.dvd = true;
    EXPECT_EQ(ImageLayout::ForDisc(f).ImageBytes(), 1000u * 2048);
}

TEST(ImageLayout, TablesOutOfOrderGiveEmptyRegionsNotWrappedCounts) {
    DiscFacts f = Facts(16);
    // 100 - 150 in unsigned 32 bits would be 4294967246 sectors. The line below does the same to
    // the second session, where 0 - 1 would wrap.
    f.firstLeadOut = 100; // before the first track
    f.secondLeadOut = f.secondStart;
    const ImageLayout layout = ImageLayout::ForDisc(f);
    // Empty regions stay in the list, so code that indexes the second session still finds it.
    ASSERT_EQ(layout.Regions().size(), 2u);
    EXPECT_EQ(layout.Regions()[0].count, 0u);
    EXPECT_EQ(layout.Regions()[1].count, 0u);
    EXPECT_EQ(layout.ImageBlocks(), 0u);
}

TEST(ImageLayout, ByteOffsetsPastFourGigabytes) {
    const ImageLayout layout = ImageLayout::ForDisc(Facts(2));
    EXPECT_EQ(layout.ByteOffset(9999999), 9999999ull * 2352);
    // 3739836416 bytes: more than a signed 32-bit number holds, though an unsigned one would still
    // do.
    EXPECT_EQ(ImageLayout::ForDisc(Facts(2, true)).ByteOffset(1826092), 1826092ull * 2048);
}

// The document's tables: session rows, entry 100 the lead-out.
struct FakeDoc {
    // DiscFactsOf takes this type as well as the real document, so it relies on these member names
    // and on the indexing by session, then track.
    struct {
        uint8_t DiscKind = 16;
    } DiscInfo;
    struct {
        uint32_t Start = 0;
    } TrackTable[2][101];
    struct {
        uint8_t FirstTrack = 0;
    } SessionTable[2];
};

TEST(ImageLayout, FactsFromTheDocumentTables) {
    FakeDoc doc;
    doc.SessionTable[0].FirstTrack = 1;
    // The first track of a session picks the row its start is read from: 12 leads to
    // TrackTable[1][12], not to entry 1.
    doc.SessionTable[1].FirstTrack = 12;
    doc.TrackTable[0][1].Start = 150;
    doc.TrackTable[0][100].Start = 20150;
    doc.TrackTable[1][12].Start = 31550;
    doc.TrackTable[1][100].Start = 40000;
    const DiscFacts f = DiscFactsOf(doc, false);
    EXPECT_EQ(f.discKind, 16);
    EXPECT_EQ(f.firstTrackStart, 150u);
    EXPECT_EQ(f.firstLeadOut, 20150u);
    EXPECT_EQ(f.secondStart, 31550u);
    EXPECT_EQ(f.secondLeadOut, 40000u);
    EXPECT_EQ(ImageLayout::ForDisc(f).Regions()[1],
              (ImageRegion{31400, 8449, 20000, ReadForm::Raw}));
}

} // namespace
