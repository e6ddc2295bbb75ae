// The DVD structures a table of contents is built from, the media id, and the read speed.
#include "DvdStructures.h"
#include "DiscCodes.h"
#include "DiscFixtures.h"
#include "ReadSpeed.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rvk::disc;
using discbytes::Layer;

namespace {

TEST(DvdStructures, DiscInformation) {
    struct Case {
        uint8_t status, first, sessions, last;
        uint8_t firstTrack, lastTrack, sessionCount, tracks;
    };
    // The track count is last - first + 1, less one while the last session is open: the second row
    // gives 2 - 1 + 1 - 1 = 1. In the fourth row the first track is capped at 99 and the last, 5,
    // is then raised to it, which leaves one track. In the fifth, 1 is raised to 3 and the single
    // track left is the open one, so the count is 0.
    const Case cases[] = {
        {0x0E, 1, 1, 1, 1, 1, 1, 1}, // one complete session
        {0x05, 1, 1, 2, 1, 2, 1, 1}, // the last session open: one track less
        {0x0C, 0, 0, 0, 1, 1, 1, 1}, // zeros: within the tables
        {0x0E, 200, 200, 5, 99, 99, 99, 1},
        {0x04, 3, 2, 1, 3, 3, 2, 0}, // the last track never before the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The status is read from byte 2, the first track from byte 3, the session count from byte
        // 4 and the last track from byte 6.
        const uint8_t info[8] = {0, 32, c.status, c.first, c.sessions, 0, c.last, 0};
        const DvdDiscInformation d = DecodeDvdDiscInformation(info);
        EXPECT_EQ(d.FirstTrack, c.firstTrack);
        EXPECT_EQ(d.LastTrack, c.lastTrack);
        EXPECT_EQ(d.Sessions, c.sessionCount);
        EXPECT_EQ(d.TrackCount, c.tracks);
    }
}

TEST(DvdStructures, DataAreaOnOneLayerParallelAndOppositePaths) {
    // Physical sector numbers count from 0x30000, the start of the data area, while the expected
    // values count from zero with exclusive ends, so a last sector of first + 1999 gives 2000.
    const uint32_t first = 0x30000;
    struct Case {
        const char* name;
        std::vector<uint8_t> layer0;
        std::optional<std::vector<uint8_t>> layer1;
        uint32_t start, layer0End, end;
    };
    // Parallel layers add up: 1000 + 500 = 1500. On opposite paths the end address is the bitwise
    // complement of its mirror sector on layer 0, here first + 600. Layer 1 then runs back from
    // first + 999 to first + 600, which is 400 sectors, and the end is 1000 + 400 = 1400.
    // Addresses below the data area give zeros instead of wrapping around.
    const Case cases[] = {
        {"one layer", Layer(0x00, first, first + 1999, 0), std::nullopt, 0, 2000, 2000},
        {"later start", Layer(0x00, first + 16, first + 1999, 0), std::nullopt, 16, 2000, 2000},
        {"parallel", Layer(0x20, first, first + 999, 0), Layer(0x20, first, first + 499, 0), 0,
         1000, 1500},
        {"parallel, layer 1 unread", Layer(0x20, first, first + 999, 0), std::nullopt, 0, 1000,
         1000},
        {"opposite", Layer(0x30, first, ~(first + 600) & 0xFFFFFF, first + 999), std::nullopt, 0,
         1000, 1400},
        {"before the data area", Layer(0x00, 0x100, 0x200, 0), std::nullopt, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DvdLayer layer0 = DecodeDvdLayer(c.layer0);
        EXPECT_EQ(layer0.BookType, 0);
        const std::optional<DvdLayer> layer1 =
            c.layer1 ? std::optional<DvdLayer>(DecodeDvdLayer(*c.layer1)) : std::nullopt;
        const DvdDataArea a = DvdDataAreaOf(layer0, layer1);
        EXPECT_EQ(a.Start, c.start);
        EXPECT_EQ(a.Layer0End, c.layer0End);
        EXPECT_EQ(a.End, c.end);
    }
    // Seven bytes still hold the layer byte at offset 6 but none of the start address, which
    // begins at offset 9, so the flags survive and the address reads as zero.
    const DvdLayer cut = DecodeDvdLayer(Bytes(Layer(0x30, first, first, first).data(), 7));
    EXPECT_TRUE(cut.TwoLayers && cut.OppositePaths);
    EXPECT_EQ(cut.StartPsn, 0u);
}

TEST(DvdStructures, TrackProfileAndMediaId) {
    uint8_t track[36] = {};
    // Both fields are big-endian: bytes 8 to 11 give 0x00010000, and 0x10 in byte 26 of the size
    // at 24 to 27 gives 0x1000, or 4096.
    track[8] = 0x00, track[9] = 0x01, track[10] = 0x00, track[11] = 0x00;
    track[26] = 0x10;
    const DvdTrack t = DecodeDvdTrackInformation(track);
    EXPECT_EQ(t.Start, 0x10000u);
    EXPECT_EQ(t.Size, 4096u);
    const uint8_t configuration[8] = {0, 0, 0, 0, 0, 0, 0, 0x11};
    EXPECT_EQ(DvdCurrentProfile(configuration), 0x11);

    // The profiles are in decimal: profile 17 is 0x11, yet it asks for format 0x0E, so the profile
    // and format numbers must not be confused.
    for (uint8_t profile : {17, 19, 20, 21})
        EXPECT_EQ(DvdMediaIdFormat(profile), 0x0E) << int(profile);
    for (uint8_t profile : {16, 18, 26, 27, 43})
        EXPECT_EQ(DvdMediaIdFormat(profile), 0x11) << int(profile);

    uint8_t adip[40] = {};
    std::memcpy(adip + 23, "MCC", 3); // the maker's id ends at its first zero byte
    std::memcpy(adip + 31, "004", 3);
    adip[34] = 1;
    EXPECT_EQ(DecodeDvdMediaId(adip, 0x11), "MCC 004 001");
    // This maker fills all eight bytes from 23 to 30 with no zero to end it, so the field's width
    // has to stop the text before the type at byte 31.
    std::memcpy(adip + 23, "RICOHJPN", 8);
    std::memcpy(adip + 31, "R03", 3);
    adip[34] = 255;
    EXPECT_EQ(DecodeDvdMediaId(adip, 0x11), "RICOHJPN R03 255");
    // Without any bytes both texts are empty, but the two separating blanks and the three-digit
    // revision are still written.
    EXPECT_EQ(DecodeDvdMediaId({}, 0x11), "  000");

    // The id lies in two pieces of six bytes, at 21 and at 29, joined with nothing between them;
    // the two bytes in the gap are not part of it.
    uint8_t pre[40] = {};
    std::memcpy(pre + 21, "CMC MA", 6);
    std::memcpy(pre + 29, "G. AE1", 6);
    EXPECT_EQ(DecodeDvdMediaId(pre, 0x0E), "CMC MAG. AE1");
    pre[23] = 0; // the text ends at its first zero byte
    EXPECT_EQ(DecodeDvdMediaId(pre, 0x0E), "CM");
}

TEST(ReadSpeed, ByDiscKind) {
    struct Case {
        bool dvd;
        uint32_t speed;
        // The physical format's book byte and layer byte (after its 4-byte header).
        uint8_t kind, dataMode, discType, bookByte, layerByte;
        uint32_t expected;
    };
    // A CD request above 4 drops to 4 only for Mode 2 data of the plain data kind: 5 becomes 4
    // with mode 0x20, while 6 stays 6 with 0x10. For DVDs the book is the high four bits of its
    // byte, so 0xE0 is book 14. Disc type 43 gives 2 whatever speed was asked for.
    const Case cases[] = {
        // CD: the top speeds only for audio, CD Enhanced, Mixed Mode and Mode 1 data.
        {false, 5, kDiscKindData, 0x20, 0, 0, 0, 4},
        {false, 6, kDiscKindData, 0x10, 0, 0, 0, 6},
        {false, 5, kDiscKindAudio, 0, 0, 0, 0, 5},
        {false, 5, kDiscKindCdEnhanced, 0x20, 0, 0, 0, 5},
        {false, 5, kDiscKindMixedMode, 0x20, 0, 0, 0, 5},
        {false, 4, kDiscKindData, 0x20, 0, 0, 0, 4},
        // DVD: +R DL and two-layer DVD-R at 2; recordable books and +RW at 3.
        {true, 5, 0, 0, 43, 0, 0, 2},
        {true, 3, 0, 0, 43, 0, 0, 2},
        {true, 2, 0, 0, 43, 0, 0, 2},
        {true, 5, 0, 0, 0, 0x20, 0x20, 2},
        {true, 5, 0, 0, 0, 0x20, 0, 3},
        {true, 5, 0, 0, 26, 0x00, 0, 3},
        {true, 4, 0, 0, 27, 0x00, 0, 3},
        {true, 5, 0, 0, 0, 0x00, 0x20, 3},
        {true, 5, 0, 0, 0, 0xE0, 0, 3}, // book 14
        {true, 5, 0, 0, 0, 0x10, 0x20, 5},
        {true, 3, 0, 0, 26, 0x00, 0, 3},
        {true, 5, 0, 0, 0, 0x00, 0, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> format(20, 0);
        format[4] = c.bookByte, format[6] = c.layerByte;
        const ReadSpeedFacts facts{c.dvd, c.speed, c.kind, c.dataMode, c.discType, format};
        EXPECT_EQ(ChooseReadSpeed(facts), c.expected) << &c - cases;
    }
}

} // namespace
