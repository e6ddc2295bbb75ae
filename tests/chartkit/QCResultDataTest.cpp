/*
 * Checks a named set of result items, reached by index, that have a value, a low and a high limit
 * and an alarm switch. The tests change an item and read its alarm state straight afterwards: the
 * state follows from the value, limits and switch as they stand, in whatever order they were set.
 * Limits start open, so an item without them raises no alarm. An index past the end gives a
 * failure or a neutral result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chartkit/QCResultData.h"

using rvk::chartkit::QCResultData;

namespace {

// Five items, so 4 is the last valid index and 5 the first that does not exist.
QCResultData MakeAnalog() {
    return QCResultData("Analog Values", {"Min REF", "Min I11", "Min I3", "Max BETA", "Max JIT"});
}

// A value and switch setting with the alarms expected from them. Reaching a limit counts: 10.0 is
// low and 20.0 is high, while 10.1 and 19.9 are clear. With the switch off the same values raise
// nothing.
struct AlarmCase {
    float value;
    bool checked;
    bool high;
    bool low;
};

// Low limit 10, high limit 20 on one item.
const AlarmCase kAlarmCases[] = {
    {9.9f, true, false, true},    {10.0f, true, false, true},   {10.1f, true, false, false},
    {15.0f, true, false, false},  {19.9f, true, false, false},  {20.0f, true, true, false},
    {20.1f, true, true, false},   {-500.0f, true, false, true}, {9.9f, false, false, false},
    {10.0f, false, false, false}, {20.0f, false, false, false}, {20.1f, false, false, false},
};

} // namespace

TEST(QCResultDataTest, ItemsKeepNameOrderAndStartClear) {
    const QCResultData r = MakeAnalog();
    EXPECT_EQ(r.GetName(), "Analog Values");
    ASSERT_EQ(r.GetItemCount(), 5u);
    EXPECT_EQ(r.GetItemName(0), "Min REF");
    EXPECT_EQ(r.GetItemName(4), "Max JIT");
    EXPECT_EQ(r.GetItemName(5), "");
    for (std::size_t i = 0; i < r.GetItemCount(); ++i) {
        EXPECT_EQ(r.GetItemValue(i), 0.0f);
        EXPECT_TRUE(r.IsAlarmCheckOn(i));
        EXPECT_FALSE(r.IsInAlarm(i));
    }
}

TEST(QCResultDataTest, AlarmStateAtAboveAndBelowEachLimit) {
    for (const AlarmCase& c : kAlarmCases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " checked " << c.checked);
        // A new set per case keeps one case's value and switch out of the next.
        QCResultData r = MakeAnalog();
        ASSERT_TRUE(r.SetLowLimit(2, 10.0f));
        ASSERT_TRUE(r.SetHighLimit(2, 20.0f));
        ASSERT_TRUE(r.SetAlarmCheck(2, c.checked));
        ASSERT_TRUE(r.SetItemValue(2, c.value));
        EXPECT_EQ(r.IsHighAlarm(2), c.high);
        EXPECT_EQ(r.IsLowAlarm(2), c.low);
        EXPECT_EQ(r.IsInAlarm(2), c.high || c.low);
        // The neighbours have no limits and stay clear.
        EXPECT_FALSE(r.IsInAlarm(1));
        EXPECT_FALSE(r.IsInAlarm(3));
    }
}

TEST(QCResultDataTest, NoLimitSetMeansNoAlarmWhateverTheValue) {
    QCResultData r = MakeAnalog();
    // The hardest finite value: because reaching a limit counts, a default limit equal to this
    // maximum would raise an alarm here.
    const float big = std::numeric_limits<float>::max();
    const std::array<float, 5> values{-big, big, 0.0f, 1e30f, -1e30f};
    r.SetItemValues(values.data(), values.size());
    for (std::size_t i = 0; i < r.GetItemCount(); ++i)
        EXPECT_FALSE(r.IsInAlarm(i)) << i;

    // Setting only a high limit leaves the low side open.
    r.SetHighLimit(0, 1000.0f);
    // Item 0 still holds the most negative float, so neither side is in alarm until the value is
    // raised to the limit itself.
    EXPECT_FALSE(r.IsHighAlarm(0));
    EXPECT_FALSE(r.IsLowAlarm(0));
    r.SetItemValue(0, 1000.0f);
    EXPECT_TRUE(r.IsHighAlarm(0));
}

TEST(QCResultDataTest, StateFollowsLaterValuesLimitsAndCheckSwitch) {
    QCResultData r = MakeAnalog();
    r.SetItemValue(3, 16.0f);
    r.SetHighLimit(3, 15.1f); // limit after the value still applies
    EXPECT_TRUE(r.IsHighAlarm(3));
    // Switching the check off hides the alarm but keeps value and limit, so switching it on again
    // brings the alarm back without a new value.
    r.SetAlarmCheck(3, false);
    EXPECT_FALSE(r.IsHighAlarm(3));
    EXPECT_FALSE(r.IsAlarmCheckOn(3));
    r.SetAlarmCheck(3, true);
    EXPECT_TRUE(r.IsHighAlarm(3));
    r.SetItemValue(3, 15.0f); // a new value clears it
    EXPECT_FALSE(r.IsHighAlarm(3));
    // Moves the limit down onto the value already held, which is enough to raise the alarm.
    r.SetHighLimit(3, 15.0f);
    EXPECT_TRUE(r.IsHighAlarm(3));
    EXPECT_EQ(r.GetHighLimit(3), 15.0f);
    EXPECT_EQ(r.GetLowLimit(3), -std::numeric_limits<float>::infinity());
}

TEST(QCResultDataTest, ValueThatIsNotANumberIsNeverInAlarm) {
    QCResultData r = MakeAnalog();
    r.SetLowLimit(0, 10.0f);
    r.SetHighLimit(0, 20.0f);
    // Comparisons with NaN are false, so it neither reaches 20 nor falls to 10. A check phrased as
    // "not between the limits" would report an alarm instead.
    r.SetItemValue(0, std::nanf(""));
    EXPECT_FALSE(r.IsInAlarm(0));
}

TEST(QCResultDataTest, SetItemValuesFillsInItemOrderAndReadsBack) {
    QCResultData r = MakeAnalog();
    const std::array<float, 2> first{61.5f, 0.7f};
    // Filling starts at item 0 and returns how many values were stored; items 2 and 3 keep their
    // initial 0.
    EXPECT_EQ(r.SetItemValues(first.data(), first.size()), 2u);
    r.SetItemValue(4, 35.0f);
    const std::array<float, 7> more{1, 2, 3, 4, 5, 6, 7};
    std::array<float, 5> back{};

    EXPECT_EQ(r.GetItemValues(back.data(), back.size()), 5u);
    EXPECT_EQ(back, (std::array<float, 5>{61.5f, 0.7f, 0.0f, 0.0f, 35.0f}));

    EXPECT_EQ(r.SetItemValues(more.data(), more.size()), 5u); // extra values ignored
    std::array<float, 3> part{};
    // The shorter side sets the count here as well: three places receive the first three of five
    // values.
    EXPECT_EQ(r.GetItemValues(part.data(), part.size()), 3u);
    EXPECT_EQ(part, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(r.GetItemValue(4), 5.0f);
}

TEST(QCResultDataTest, ItemsThatDoNotExistAreIgnored) {
    QCResultData r = MakeAnalog();
    EXPECT_FALSE(r.SetItemValue(5, 1.0f));
    EXPECT_FALSE(r.SetHighLimit(5, 1.0f));
    EXPECT_FALSE(r.SetLowLimit(99, 1.0f));
    EXPECT_FALSE(r.SetAlarmCheck(5, true));
    EXPECT_EQ(r.GetItemValue(5), 0.0f);
    EXPECT_FALSE(r.IsAlarmCheckOn(5));
    EXPECT_FALSE(r.IsInAlarm(5));
    // A null pointer copies nothing and gives 0, even with a count of 3.
    EXPECT_EQ(r.SetItemValues(nullptr, 3), 0u);
    EXPECT_EQ(r.GetItemValues(nullptr, 3), 0u);
}
