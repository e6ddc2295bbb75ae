// The table of contents of a session decoded from full-TOC replies.
#include "FullToc.h"
#include "Bcd.h"
#include "DiscFixtures.h"

#include <gtest/gtest.h>

using namespace rvk::disc;
using discbytes::Toc;

namespace {

// Two data tracks and an audio track; the second track's entry says session 1 and data.
std::vector<uint8_t> ThreeTracks() {
    std::vector<uint8_t> toc = Toc(0x01, 0x03, {0x01, 0x02, 0x03}, 0x10);
    toc[4 + 3 * 11 + 1] = 0x14; // track 1: data
    return toc;
}

TEST(FullToc, SessionTracksLengthsAndCounts) {
    const std::vector<uint8_t> reply = ThreeTracks();
    const auto toc = DecodeFullToc(reply, 1);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->FirstTrack, 1);
    EXPECT_EQ(toc->LastTrack, 3);
    EXPECT_EQ(toc->TrackCount, 3);
    EXPECT_EQ(toc->LeadOut, 10 * 60 * 75u);
    EXPECT_EQ(toc->Start, 150u);
    EXPECT_EQ(toc->DataTracks, 1);
    EXPECT_EQ(toc->AudioTracks, 2);
    EXPECT_FALSE(toc->Tracks[0].Present);
    EXPECT_EQ(toc->Tracks[1].Control, 4);
    EXPECT_EQ(toc->Tracks[1].Session, 1);
    // Each track runs to the next start, the last to the lead-out.
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(toc->Tracks[t].Present);
        EXPECT_EQ(toc->Tracks[t].Start, ((t - 1) * 60 + 2) * 75u);
        const uint32_t next = t == 3 ? toc->LeadOut : toc->Tracks[t + 1].Start;
        EXPECT_EQ(toc->Tracks[t].Start + toc->Tracks[t].Length, next);
    }
    EXPECT_FALSE(toc->Tracks[4].Present);
    EXPECT_EQ(toc->DiscType, 0);
}

TEST(FullToc, NothingWithoutTheSessionEntries) {
    const std::vector<uint8_t> whole = Toc(0x01, 0x01, {0x01});
    struct Case {
        const char* name;
        size_t bytes; // of the reply, its length word kept
    };
    for (const Case& c : {Case{"empty", 0}, Case{"length only", 2}, Case{"header only", 4},
                          Case{"A0 alone", 15}, Case{"A2 cut short", 4 + 33 - 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeFullToc(Bytes(whole.data(), c.bytes), 1));
    }
    // The length word bounds the reply as much as the buffer does.
    std::vector<uint8_t> claims = whole;
    claims[0] = 0, claims[1] = 2 + 2 * 11;
    EXPECT_FALSE(DecodeFullToc(claims, 1));
    // Entries in the wrong order are no session either.
    std::vector<uint8_t> swapped = whole;
    std::swap(swapped[4 + 3], swapped[4 + 11 + 3]);
    EXPECT_FALSE(DecodeFullToc(swapped, 1));
    EXPECT_TRUE(DecodeFullToc(whole, 1));
}

TEST(FullToc, DriveDataStaysWithinTheTables) {
    // Non-BCD bytes: 0xA5 reads as 105 and 0xFF as 165; neither is taken, nor anything as
    // track 0.
    auto toc = DecodeFullToc(Toc(0x01, 0x03, {0x01, 0xA5, 0xFF}), 1);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->Tracks[1].Start, (0 * 60 + 2) * 75u);
    EXPECT_FALSE(toc->Tracks[0].Present);
    EXPECT_EQ(toc->AudioTracks + toc->DataTracks, 1);
    // 99 tracks: tracks 1 to 99.
    std::vector<uint8_t> points;
    for (int t = 1; t <= 99; ++t)
        points.push_back(uint8_t((t / 10) << 4 | (t % 10)));
    toc = DecodeFullToc(Toc(0x01, 0x99, points), 1);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->TrackCount, 99);
    EXPECT_EQ(toc->LeadOut, 99 * 60 * 75u);
    EXPECT_EQ(toc->Tracks[99].Start, (98 * 60 + 2) * 75u);
    EXPECT_EQ(toc->Tracks[99].Length, 99 * 60 * 75u - (98 * 60 + 2) * 75u);
    // First and last track numbers that are not BCD stay within 1 to 99, the last never
    // before the first.
    toc = DecodeFullToc(Toc(0xFF, 0x00, {}), 1);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->FirstTrack, 99);
    EXPECT_EQ(toc->LastTrack, 99);
    EXPECT_EQ(toc->TrackCount, 1);
    // A header that claims more entries than the buffer holds: the walk stops at its end.
    std::vector<uint8_t> claims = Toc(0x01, 0x99, {0x01, 0x02});
    claims[0] = 0xFF, claims[1] = 0xFF;
    toc = DecodeFullToc(claims, 1);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->AudioTracks, 2);
    // A session byte pair that would make thousands of sessions, or none.
    std::vector<uint8_t> sessions = Toc(0x01, 0x01, {0x01});
    sessions[2] = 0, sessions[3] = 0xFF;
    EXPECT_EQ(FullTocSessionCount(sessions), kMaxSession);
    sessions[2] = 5, sessions[3] = 1;
    EXPECT_EQ(FullTocSessionCount(sessions), 1);
    sessions[2] = 1, sessions[3] = 2;
    EXPECT_EQ(FullTocSessionCount(sessions), 2);
}

TEST(FullToc, CdiDiscStartsAtTrackOneInItsFirstSession) {
    for (uint8_t cdi : {uint8_t(4), uint8_t(0x10)}) {
        std::vector<uint8_t> reply = Toc(0x02, 0x03, {0x02, 0x03});
        reply[4 + 9] = cdi;
        const auto first = DecodeFullToc(reply, 1), second = DecodeFullToc(reply, 2);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->DiscType, cdi);
        EXPECT_EQ(first->FirstTrack, 1);
        EXPECT_EQ(first->TrackCount, 3);
        EXPECT_EQ(second->FirstTrack, 2);
    }
}

TEST(FullToc, PointB0AfterTheLastTrackOpensAnotherSession) {
    std::vector<uint8_t> reply = Toc(0x01, 0x02, {0x01, 0x02, 0xB0});
    EXPECT_TRUE(FullTocOpensNextSession(reply, 2));
    EXPECT_FALSE(FullTocOpensNextSession(reply, 1)); // track 2's entry
    // Beyond what the drive sent: the entry is not there.
    reply[1] = uint8_t(reply[1] - 11);
    EXPECT_FALSE(FullTocOpensNextSession(reply, 2));
    EXPECT_FALSE(FullTocOpensNextSession({}, 0));
    EXPECT_EQ(FullTocEntry(reply, 0).size(), kFullTocEntry);
    EXPECT_TRUE(FullTocEntry(reply, 5).empty());
}

TEST(Bcd, ValuesAndTimes) {
    const std::pair<uint8_t, int> cases[] = {
        {0x00, 0}, {0x99, 99}, {0x42, 42}, {0xA5, 105}, {0xFF, 165}};
    for (const auto& [bcd, value] : cases)
        EXPECT_EQ(BcdToBin(bcd), value) << int(bcd);
    EXPECT_EQ(MsfToFrames(0, 2, 0), 150u);
    EXPECT_EQ(MsfToFrames(79, 59, 74), 359999u);
}

} // namespace
