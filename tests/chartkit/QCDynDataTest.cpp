/*
 * Checks a point set of fixed capacity: points go in singly, in batches or as a full replacement,
 * and whatever does not fit is dropped from the end while the stored points stay. The append and
 * replace calls report how much was taken, and the tests compare that with the count and with the
 * contents read back. Ramp supplies rising values that make a lost or shifted point visible, and
 * ReadAll fetches the whole set. Each test builds its own set, so none depends on another.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "chartkit/QCDynData.h"

using rvk::chartkit::QCDynData;

namespace {

constexpr std::size_t kCap = QCDynData::kDefaultCapacity;

// The values are whole numbers far below 2^24, so a float holds them exactly and the tests can
// compare with plain equality.
std::vector<float> Ramp(std::size_t n, float start) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// The buffer has room for four more than the count, so a read that runs past the stored points
// returns a longer vector and fails the comparison. The extra room also keeps the pointer valid
// for an empty set.
std::vector<float> ReadAll(const QCDynData& set) {
    std::vector<float> out(set.GetPointCount() + 4, -1.0f);
    out.resize(set.ReadPoints(out.data(), out.size()));
    return out;
}

} // namespace

TEST(QCDynDataTest, NewSetHasItsNameLabelAndTheFullCapacity) {
    QCDynData set("Focus Error", "FE");
    EXPECT_EQ(set.GetName(), "Focus Error");
    EXPECT_EQ(set.GetLabel(), "FE");
    // The only place that pins the number itself; the other tests use kCap and follow a change of
    // the default.
    EXPECT_EQ(set.GetCapacity(), 5940u);
    EXPECT_EQ(set.GetPointCount(), 0u);
    EXPECT_FALSE(set.IsFull());
}

TEST(QCDynDataTest, SingleAndBatchAppendsKeepTheirOrder) {
    QCDynData set("BLER", "BLER");
    EXPECT_TRUE(set.AppendPoint(8.0f));
    const std::array<float, 3> batch{1.5f, 2.5f, 3.5f};
    EXPECT_EQ(set.AppendPoints(batch.data(), batch.size()), 3u);
    EXPECT_TRUE(set.AppendPoint(-4.0f));
    EXPECT_EQ(ReadAll(set), (std::vector<float>{8.0f, 1.5f, 2.5f, 3.5f, -4.0f}));
    EXPECT_EQ(set.GetPoint(4), -4.0f);
    // Index 5 is one past the last of five points; reading there gives zero.
    EXPECT_EQ(set.GetPoint(5), 0.0f);
}

TEST(QCDynDataTest, OnePointPastCapacityIsDroppedAndTheRestKept) {
    QCDynData set("E32", "E32");
    const auto full = Ramp(kCap, 1.0f);
    for (float v : full)
        ASSERT_TRUE(set.AppendPoint(v));
    EXPECT_TRUE(set.IsFull());
    EXPECT_FALSE(set.AppendPoint(99999.0f));
    EXPECT_EQ(set.GetPointCount(), kCap);
    EXPECT_EQ(ReadAll(set), full);
}

TEST(QCDynDataTest, BatchCrossingCapacityTakesOnlyWhatFits) {
    QCDynData set("E22", "E22");
    // Leaves room for exactly 10 of the 25 points that follow. With a capacity of 5940 the head
    // fills indexes 0 to 5929, and the tail starts at 5930 with 100000 and ends at 5939 with
    // 100009.
    const auto head = Ramp(kCap - 10, 0.0f);
    ASSERT_EQ(set.AppendPoints(head.data(), head.size()), kCap - 10);
    const auto tail = Ramp(25, 100000.0f);
    EXPECT_EQ(set.AppendPoints(tail.data(), tail.size()), 10u);
    EXPECT_EQ(set.GetPointCount(), kCap);
    EXPECT_EQ(set.GetPoint(kCap - 11), head.back());
    EXPECT_EQ(set.GetPoint(kCap - 10), 100000.0f);
    EXPECT_EQ(set.GetPoint(kCap - 1), 100009.0f);
    EXPECT_EQ(set.AppendPoints(tail.data(), tail.size()), 0u);
    EXPECT_EQ(set.GetPointCount(), kCap);
}

TEST(QCDynDataTest, SmallCapacityDropsThePointsBeyondIt) {
    QCDynData set("x", "x", 3);
    const std::array<float, 5> batch{1, 2, 3, 4, 5};
    EXPECT_EQ(set.AppendPoints(batch.data(), batch.size()), 3u);
    EXPECT_EQ(ReadAll(set), (std::vector<float>{1, 2, 3}));
}

TEST(QCDynDataTest, ResetEmptiesTheSetAndGivesBackTheWholeRoom) {
    QCDynData set("TE", "TE");
    const auto full = Ramp(kCap, 1.0f);
    set.AppendPoints(full.data(), full.size());
    set.Reset();
    EXPECT_EQ(set.GetPointCount(), 0u);
    EXPECT_TRUE(ReadAll(set).empty());
    // The first stored value was 1, so a zero here shows that the old point can no longer be
    // reached.
    EXPECT_EQ(set.GetPoint(0), 0.0f);

    const auto again = Ramp(kCap, 50.0f);
    EXPECT_TRUE(set.AppendPoint(again[0]));
    // One point plus kCap - 1 fills the set exactly, which fails if Reset gives back any less
    // room.
    EXPECT_EQ(set.AppendPoints(again.data() + 1, again.size() - 1), kCap - 1);
    EXPECT_EQ(ReadAll(set), again);
}

TEST(QCDynDataTest, ReadPointsHonoursStartAndMaximum) {
    QCDynData set("REF", "REF");
    const auto pts = Ramp(10, 0.0f);
    set.AppendPoints(pts.data(), pts.size());

    std::array<float, 6> dest;
    // No point in the set is -1, so slots that still hold it afterwards were not written.
    dest.fill(-1.0f);
    // The maximum comes before the start: at most 4 points from index 3.
    EXPECT_EQ(set.ReadPoints(dest.data(), 4, 3), 4u);
    EXPECT_EQ(dest, (std::array<float, 6>{3, 4, 5, 6, -1, -1}));

    dest.fill(-1.0f);
    EXPECT_EQ(set.ReadPoints(dest.data(), 6, 8), 2u); // only two left from point 8
    EXPECT_EQ(dest, (std::array<float, 6>{8, 9, -1, -1, -1, -1}));

    // A start equal to the count, one far beyond it and a null destination each read nothing.
    EXPECT_EQ(set.ReadPoints(dest.data(), 6, 10), 0u);
    EXPECT_EQ(set.ReadPoints(dest.data(), 6, 1000000), 0u);
    EXPECT_EQ(set.ReadPoints(nullptr, 6, 0), 0u);
}

TEST(QCDynDataTest, SetPointsReplacesAndTruncatesToCapacity) {
    QCDynData set("BETA", "BETA");
    // Would still be at index 0 if SetPoints appended instead of replacing.
    set.AppendPoint(7.0f);
    const auto loaded = Ramp(kCap + 100, 2.0f);
    EXPECT_EQ(set.SetPoints(loaded.data(), loaded.size()), kCap);
    EXPECT_EQ(set.GetPoint(0), 2.0f);
    EXPECT_EQ(set.GetPoint(kCap - 1), loaded[kCap - 1]);

    const std::array<float, 2> shorter{5.0f, 6.0f};
    EXPECT_EQ(set.SetPoints(shorter.data(), shorter.size()), 2u);
    EXPECT_EQ(ReadAll(set), (std::vector<float>{5.0f, 6.0f}));
}

TEST(QCDynDataTest, NullBatchAppendsNothing) {
    QCDynData set("JIT", "JITTER");
    set.AppendPoint(1.0f);
    EXPECT_EQ(set.AppendPoints(nullptr, 5), 0u);
    // A null source still empties the set: the point appended at the start is gone afterwards, so
    // the count below is 0 and not 1.
    EXPECT_EQ(set.SetPoints(nullptr, 5), 0u);
    EXPECT_EQ(set.GetPointCount(), 0u);
}
