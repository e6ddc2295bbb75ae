// CD-Text packs decoded into texts by track.
#include "CdText.h"
#include "DiscFixtures.h"

#include <gtest/gtest.h>

using namespace rvk::disc;
using discbytes::Pack;
using discbytes::SetReplyLength;

namespace {

TEST(CdText, TextsEndingInsideAPackBelongToTheTracksAfterIt) {
    std::vector<uint8_t> reply(4, 0);
    // Track 2's title runs into the pack that track 3's title ends in, the album's performer
    // with it.
    Pack(reply, 0x80, 0, "Album\0Octave");
    Pack(reply, 0x80, 2, " Up\0Low E\0\0\0");
    Pack(reply, 0x81, 0, "Band\0Solo\0\0\0");
    Pack(reply, 0x82, 1, "Writer\0\0\0\0\0\0");
    Pack(reply, 0x83, 1, "Comp\0\0\0\0\0\0\0\0");
    Pack(reply, 0x84, 1, "Arr\0\0\0\0\0\0\0\0\0");
    SetReplyLength(reply);
    const CdText text = DecodeCdText(reply);
    EXPECT_EQ(text.Title[0], "Album");
    EXPECT_EQ(text.Title[2], "Octave Up");
    EXPECT_EQ(text.Title[3], "Low E");
    EXPECT_FALSE(text.Title[1]);
    EXPECT_EQ(text.Performer[0], "Band");
    EXPECT_EQ(text.Performer[1], "Solo");
    EXPECT_EQ(text.Songwriter[1], "Writer");
    EXPECT_EQ(text.Composer[1], "Comp");
    EXPECT_EQ(text.Arranger[1], "Arr");
}

TEST(CdText, StopsWhereTheReplyEnds) {
    std::vector<uint8_t> reply(4, 0);
    Pack(reply, 0x80, 0, "Album\0Track1");
    Pack(reply, 0x80, 1, "\0Two\0\0\0\0\0\0\0\0");
    // Track 98 is the last there is room for; the title that would go to 99 is dropped.
    Pack(reply, 0x80, 98, "Last\0Over\0\0\0");
    Pack(reply, 0x87, 0, "\0\x1d\0\0\0\0\0\0\0\0\0\0"); // genre 29: none
    const size_t real = reply.size();
    // Stale packs after the reply, numbered on as if they belonged to it.
    Pack(reply, 0x80, 50, "Stale\0\0\0\0\0\0\0");
    reply[0] = 0x10, reply[1] = 0x00; // a length far beyond what was asked
    reply.resize(8192, 0);
    // The reply claims more than the bytes asked for: only those count...
    CdText text = DecodeCdText(Bytes(reply.data(), real));
    EXPECT_EQ(text.Title[0], "Album");
    EXPECT_EQ(text.Title[1], "Track1");
    EXPECT_EQ(text.Title[2], "Two");
    EXPECT_EQ(text.Title[98], "Last");
    EXPECT_FALSE(text.Genre[0]);
    EXPECT_FALSE(text.Title[50]);
    // ...and with the whole buffer asked for, a length word of its own bounds the walk.
    reply[0] = uint8_t((real - 2) >> 8), reply[1] = uint8_t(real - 2);
    text = DecodeCdText(Bytes(reply.data(), 4096));
    EXPECT_EQ(text.Title[98], "Last");
    EXPECT_FALSE(text.Title[50]);
    // A pack out of sequence ends the walk too.
    reply[1] = 0xFF;
    reply[4 + 2 * 18 + 2] = 7;
    text = DecodeCdText(Bytes(reply.data(), 4096));
    EXPECT_EQ(text.Title[2], "Two");
    EXPECT_FALSE(text.Title[98]);
    // Less than a header: nothing.
    text = DecodeCdText(Bytes(reply.data(), 3));
    EXPECT_FALSE(text.Title[0]);
}

TEST(CdText, OnlyTheFirstSingleByteBlock) {
    std::vector<uint8_t> reply(4, 0);
    // A double-byte block first: skipped, and it does not choose the block.
    Pack(reply, 0x80, 0, "\x81\x40\0\0\0\0\0\0\0\0\0\0");
    reply[reply.size() - 18 + 3] = 0x80 | 0x20;
    Pack(reply, 0x80, 0, "Album\0One\0\0\0");
    Pack(reply, 0x81, 0, "Band\0\0\0\0\0\0\0\0");
    // The second language: block 1 in bits 4 to 6 of the character-position byte.
    Pack(reply, 0x80, 0, "Disque\0Un\0\0\0");
    reply[reply.size() - 18 + 3] = 0x10;
    Pack(reply, 0x82, 0, "Auteur\0\0\0\0\0\0");
    reply[reply.size() - 18 + 3] = 0x10;
    SetReplyLength(reply);
    const CdText text = DecodeCdText(reply);
    EXPECT_EQ(text.Title[0], "Album");
    EXPECT_EQ(text.Title[1], "One");
    EXPECT_EQ(text.Performer[0], "Band");
    EXPECT_FALSE(text.Songwriter[0]);
}

TEST(CdText, GenresByCode) {
    struct Case {
        uint8_t track, high, low, position;
        const char* genre; // null: none
    };
    const Case cases[] = {
        {0, 0, 14, 0, "Jazz"},         {3, 0, 13, 0, "Hip  Hop"},
        {0, 0, 28, 0, "World  Music"}, {0, 0, 29, 0, nullptr}, // past the table
        {0, 1, 0, 0, nullptr},         {0, 0, 5, 1, nullptr},  // not the pack's first text
        {99, 0, 5, 0, nullptr},                                // a track there is no room for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        std::vector<uint8_t> reply(4, 0);
        Pack(reply, 0x87, c.track, "\0\0\0\0\0\0\0\0\0\0\0\0");
        reply[4 + 3] = c.position, reply[4 + 4] = c.high, reply[4 + 5] = c.low;
        SetReplyLength(reply);
        const CdText text = DecodeCdText(reply);
        if (c.genre) {
            EXPECT_EQ(text.Genre[c.track], c.genre);
        } else {
            for (const auto& g : text.Genre)
                EXPECT_FALSE(g);
        }
    }
}

} // namespace
