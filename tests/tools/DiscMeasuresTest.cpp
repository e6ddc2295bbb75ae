// The postgap walk and the skew measurement over a fake sector reader: counts, run-out blocks,
// Mode 2 sub-headers, failed reads and the bounds that end a walk, and the texts shown.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "PostgapWalk.h"
#include "SubcodeSkew.h"

namespace {

using rvk::tools::PostgapResult;
using rvk::tools::WalkPostgap;

enum class Kind { Data, Empty, RunOut, Mode2SubheaderOnly };

std::vector<uint8_t> Sector(Kind kind) {
    std::vector<uint8_t> s(2352, 0);
    s[15] = 1;
    if (kind == Kind::Data) s[2063] = 0x5A; // the last byte that counts
    if (kind == Kind::RunOut) s[15] = 0xE1, s[100] = 0xFF;
    if (kind == Kind::Mode2SubheaderOnly) {
        s[15] = 2;
        for (int i = 16; i < 24; ++i)
            s[size_t(i)] = 0x20;
        s[2100] = 0xFF; // past the user data bytes that are looked at
    }
    return s;
}

// A disc of data up to a boundary, the given sectors after it, and reads that fail.
struct FakeDisc {
    std::map<int64_t, std::vector<uint8_t>> sectors;
    std::set<int64_t> failing;
    std::vector<int64_t> reads;
    int64_t dataEnd = 0; // sectors below it hold data, unless listed

    rvk::tools::RawSectorRead Reader() {
        return [this](int64_t lba) -> const uint8_t* {
            reads.push_back(lba);
            if (failing.count(lba)) return nullptr;
            auto it = sectors.find(lba);
            if (it == sectors.end())
                it = sectors.emplace(lba, Sector(lba < dataEnd ? Kind::Data : Kind::Empty)).first;
            return it->second.data();
        };
    }
};

TEST(PostgapWalk, CountsEmptySectorsBeforeTheLeadOut) {
    const struct {
        const char* name;
        int empty;
        std::vector<Kind> beforeLeadOut; // the last sectors, the lead-out's neighbour last
        int expected;
    } cases[] = {
        {"150 empty", 150, {}, 150},
        {"149 empty", 149, {}, 149},
        {"run-out blocks not counted", 150, {Kind::RunOut, Kind::RunOut}, 150},
        {"Mode 2 sub-header is no data", 149, {Kind::Mode2SubheaderOnly}, 150},
        {"no postgap", 0, {}, 0},
    };
    for (const auto& c : cases) {
        FakeDisc disc;
        const int64_t leadOut = 5000;
        int64_t at = leadOut - 1;
        for (auto k = c.beforeLeadOut.rbegin(); k != c.beforeLeadOut.rend(); ++k)
            disc.sectors[at--] = Sector(*k);
        disc.dataEnd = at + 1 - c.empty;
        const PostgapResult r = WalkPostgap(disc.Reader(), leadOut, 0);
        EXPECT_FALSE(r.readError) << c.name;
        EXPECT_EQ(r.sectors, c.expected) << c.name;
        // It stops at the first sector with data.
        EXPECT_EQ(disc.reads.back(), disc.dataEnd - 1) << c.name;
    }
}

TEST(PostgapWalk, AFailedReadSkipsItAndTheSectorBeforeIt) {
    FakeDisc disc;
    disc.dataEnd = 850; // 150 empty sectors before the lead-out at 1000
    disc.failing = {900};
    const PostgapResult r = WalkPostgap(disc.Reader(), 1000, 0);
    EXPECT_FALSE(r.readError);
    EXPECT_EQ(r.sectors, 148);
    EXPECT_EQ(std::count(disc.reads.begin(), disc.reads.end(), 899), 0);
    EXPECT_EQ(std::count(disc.reads.begin(), disc.reads.end(), 898), 1);
}

TEST(PostgapWalk, EndsAfterAHundredFailuresInARowOrAtTheLastTrack) {
    FakeDisc disc;
    disc.dataEnd = 0;
    for (int64_t lba = 0; lba < 1000; ++lba)
        disc.failing.insert(lba);
    PostgapResult r = WalkPostgap(disc.Reader(), 1000, 0);
    EXPECT_TRUE(r.readError);
    EXPECT_EQ(disc.reads.size(), 100u);

    // 99 failures, then a good sector: the walk goes on.
    FakeDisc flaky;
    flaky.dataEnd = 700;
    for (int64_t lba = 999; lba > 999 - 2 * 99; lba -= 2)
        flaky.failing.insert(lba);
    r = WalkPostgap(flaky.Reader(), 1000, 0);
    EXPECT_FALSE(r.readError);
    EXPECT_EQ(r.sectors, 300 - 2 * 99);

    // No data in the whole last track: all of it is postgap, and nothing before it is read.
    FakeDisc empty;
    empty.dataEnd = 0;
    r = WalkPostgap(empty.Reader(), 1000, 600);
    EXPECT_FALSE(r.readError);
    EXPECT_EQ(r.sectors, 400);
    EXPECT_EQ(*std::min_element(empty.reads.begin(), empty.reads.end()), 600);
}

TEST(PostgapWalk, TextsArePassFromAHundredAndFifty) {
    EXPECT_EQ(rvk::tools::PostgapText(150), "Postgap = 150 Sectors\r\n\n    *** Pass ***");
    EXPECT_EQ(rvk::tools::PostgapText(149), "Postgap = 149 Sectors\r\n\n    *** Fail ***");
}

// A raw sector whose header holds the absolute address, and the position the drive reports.
struct SkewDisc {
    int innerSkew = 0, outerSkew = 0;
    int64_t outerFrom = 10000;
    bool failRead = false, failPosition = false;
    std::vector<uint8_t> sector = std::vector<uint8_t>(2352, 0);
    uint8_t position[16] = {};
    int64_t last = 0;

    static uint8_t Bcd(int v) { return uint8_t(v / 10 * 16 + v % 10); }
    rvk::tools::RawSectorRead Reader() {
        return [this](int64_t lba) -> const uint8_t* {
            if (failRead) return nullptr;
            const int64_t absolute = lba + 150;
            sector[12] = Bcd(int(absolute / 4500));
            sector[13] = Bcd(int(absolute / 75 % 60));
            sector[14] = Bcd(int(absolute % 75));
            last = lba;
            return sector.data();
        };
    }
    rvk::tools::PositionRead Position() {
        return [this]() -> const uint8_t* {
            if (failPosition) return nullptr;
            const int64_t q = last + 1 + (last >= outerFrom ? outerSkew : innerSkew);
            for (int i = 0; i < 4; ++i)
                position[8 + i] = uint8_t(uint32_t(q) >> (24 - 8 * i));
            return position;
        };
    }
};

TEST(SubcodeSkew, InnerAndOuterSkewsTheLargerAndThePass) {
    const struct {
        int inner, outer, stored;
        bool pass;
    } cases[] = {{3, -7, -7, true}, {-8, 0, -8, false}, {5, -5, -5, true},
                 {0, 8, 8, false},  {7, 7, 7, true},    {-300, 2, -300, false}};
    for (const auto& c : cases) {
        SkewDisc disc;
        disc.innerSkew = c.inner, disc.outerSkew = c.outer;
        const auto r = rvk::tools::MeasureSkews(disc.Reader(), disc.Position(), 150, 20000, 150);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->inner, c.inner);
        EXPECT_EQ(r->outer, c.outer);
        EXPECT_EQ(r->Larger(), c.stored);
        EXPECT_EQ(r->Pass(), c.pass);
    }
    EXPECT_EQ(rvk::tools::SkewText({3, -7}),
              "Inner Skew = 3 Sectors\r\nOuter Skew = -7 Sectors\r\n\n**** PASS ****");
    EXPECT_EQ(rvk::tools::SkewText({-8, 0}),
              "Inner Skew = -8 Sectors\r\nOuter Skew = 0 Sectors\r\n\n**** FAIL ****");
}

TEST(SubcodeSkew, AFailedReadGivesNoSkew) {
    SkewDisc disc;
    disc.failRead = true;
    EXPECT_FALSE(rvk::tools::MeasureSkews(disc.Reader(), disc.Position(), 150, 20000, 150));
    disc.failRead = false;
    disc.failPosition = true;
    EXPECT_FALSE(rvk::tools::MeasureSkews(disc.Reader(), disc.Position(), 150, 20000, 150));
}

} // namespace
