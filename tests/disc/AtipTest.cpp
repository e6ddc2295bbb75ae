// The ATIP, its maker, and the classification of a disc by its tracks and ATIP.
#include "Atip.h"
#include "DiscClassification.h"
#include "DiscCodes.h"
#include "DiscFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rvk::disc;

namespace {

TEST(Atip, MakerByItsLeadInStart) {
    struct Case {
        uint8_t m, s, f;
        const char* maker; // null: none
    };
    const Case cases[] = {
        {97, 24, 5, "Taiyo Yuden"},   // the frame rounds down to 00
        {97, 29, 0, "Harmonic Hall"}, // the first of two rows with this time
        {97, 27, 49, "Kodak"},        {96, 43, 20, "Prodisc"},
        {97, 45, 69, "Xcitec"}, // the table's last row
        {97, 22, 60, "Acer"},   // and its first
        {97, 1, 0, nullptr},          {96, 43, 40, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = discbytes::CdrAtip();
        reply[8] = c.m, reply[9] = c.s, reply[10] = c.f;
        const char* found = FindAtipManufacturer(DecodeAtip(reply));
        if (c.maker)
            EXPECT_STREQ(found, c.maker);
        else
            EXPECT_EQ(found, nullptr) << int(c.m) << ":" << int(c.s) << ":" << int(c.f);
    }
}

TEST(Atip, WholeOnlyWithItsDataLength) {
    std::vector<uint8_t> reply = discbytes::CdrAtip();
    reply[6] = 0x40;
    Atip atip = DecodeAtip(reply);
    EXPECT_TRUE(atip.Present);
    EXPECT_TRUE(atip.Rewritable);
    EXPECT_EQ(atip.LastLeadOutMinute, 79);
    reply[1] = 24;
    EXPECT_FALSE(DecodeAtip(reply).Present);
    // A reply shorter than an ATIP reads as zeros past its end.
    atip = DecodeAtip(Bytes(reply.data(), 9));
    EXPECT_EQ(atip.LeadInMinute, 97);
    EXPECT_EQ(atip.LeadInSecond, 0);
    EXPECT_FALSE(DecodeAtip({}).Present);
}

TEST(DiscClassification, ByTracksAndTheDiscTypeByte) {
    struct Case {
        const char* name;
        DiscFacts facts; // type byte, kind, data tracks, tracks, first track's control
        uint8_t type, kind;
    };
    const Case cases[] = {
        {"CD-i", {4, 0, 1, 1, 4}, kDiscTypeCdI, kDiscKindData},
        {"CD-i, standard byte", {0x10, 8, 0, 2, 0}, kDiscTypeCdI, kDiscKindData},
        {"audio", {0, 0, 0, 5, 0}, kDiscTypeCdDa, kDiscKindAudio},
        {"data", {0, 0, 2, 2, 4}, kDiscTypeCdRom, kDiscKindData},
        {"XA data", {3, 0, 1, 1, 4}, kDiscTypeCdRomXa, kDiscKindData},
        {"XA data, standard byte", {0x20, 0, 1, 1, 4}, kDiscTypeCdRomXa, kDiscKindData},
        {"data of an unknown byte", {7, 0, 1, 1, 4}, 7, 0},
        {"mixed mode", {0, 0, 1, 3, 4}, kDiscTypeCdRom, kDiscKindMixedMode},
        {"mixed XA", {3, 0, 1, 3, 4}, kDiscTypeCdRomXa, kDiscKindData},
        {"audio sessions", {0, 8, 0, 4, 0}, kDiscTypeCdDa, kDiscKindAudioSessions},
        {"data sessions", {0, 8, 2, 2, 4}, kDiscTypeCdRom, kDiscKindDataSessions},
        {"CD Enhanced", {0, 8, 1, 3, 0}, kDiscTypeCdRom, kDiscKindCdEnhanced},
        {"CD Enhanced XA", {3, 8, 1, 3, 0}, kDiscTypeCdRomXa, kDiscKindCdEnhanced},
        {"data first, two sessions", {0, 8, 1, 3, 4}, kDiscTypeCdRom, kDiscKindMixedMode},
        {"blank without ATIP", {0, kDiscKindBlank, 0, 0, 0}, 0, kDiscKindBlank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiscClass got = ClassifyDisc(c.facts, Atip{});
        EXPECT_EQ(got.DiscType, c.type);
        EXPECT_EQ(got.DiscKind, c.kind);
        EXPECT_FALSE(got.CapacityMinutes);
        EXPECT_FALSE(got.BlankFileSystem);
    }
}

TEST(DiscClassification, RecordableByItsAtip) {
    std::vector<uint8_t> reply = discbytes::CdrAtip();
    DiscClass c = ClassifyDisc({0, 0, 1, 1, 4}, DecodeAtip(reply));
    EXPECT_EQ(c.DiscType, kDiscTypeCdR);
    EXPECT_EQ(c.DiscKind, kDiscKindData);
    EXPECT_EQ(c.CapacityMinutes, 79); // as the drive gives it; the record keeps 80
    EXPECT_FALSE(c.BlankFileSystem);
    reply[6] = 0x40, reply[12] = 74;
    c = ClassifyDisc({0, kDiscKindBlank, 0, 0, 0}, DecodeAtip(reply));
    EXPECT_EQ(c.DiscType, kDiscTypeCdRw);
    EXPECT_EQ(c.DiscKind, kDiscKindBlank);
    EXPECT_EQ(c.CapacityMinutes, 74);
    EXPECT_TRUE(c.BlankFileSystem);
    // A CD-i disc is never taken for a recordable one.
    c = ClassifyDisc({4, 0, 1, 1, 4}, DecodeAtip(reply));
    EXPECT_EQ(c.DiscType, kDiscTypeCdI);
    EXPECT_FALSE(c.CapacityMinutes);
}

} // namespace
