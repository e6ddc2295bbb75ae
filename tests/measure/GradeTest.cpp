// The grade rules, the groups of analog rules, the grade limit and the status words.
#include "Grade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ErrorRateStatistics.h"
#include "chartkit/QCResultData.h"

using namespace rvk::measure;

namespace {

// Passed to ComputeGrade as the disc kind. TotE32 of 5 gives grade D with kAudio but F with kData.
constexpr uint8_t kAudio = 1, kData = 2;

// One row of the rule table. The two lists hold only what differs from the starting values: an
// error rate that is not listed stays 0, and an analog result that is not listed keeps its healthy
// value.
struct GradeCase {
    std::string name;
    std::vector<std::pair<int, float>> errorRates; // item, value
    std::vector<std::pair<int, float>> analog;
    uint8_t discKind;
    // Switch on the C and the F thresholds of the reference, I11 and I3 rules. The beta rules hold
    // without them, as the MinBetaC and MaxBetaF rows show with both set to false.
    bool groupC, groupF;
    int grade;
};

// Analog results of a sound disc: no analog rule holds.
void SetHealthyAnalog(float* a) {
    // The analog array cannot simply stay at zero: a kAnalogMinRef of 0 already gives C or F once
    // its group applies, which would hide the rule a case is meant to test.
    a[kAnalogMinRef] = 70;
    a[kAnalogMinI11] = 0.7f;
    a[kAnalogMinI3] = 0.4f;
    a[kAnalogMaxI3] = 0.6f;
    a[kAnalogMinBeta] = 0;
    a[kAnalogMaxBeta] = 5;
}

// Several rules appear as a pair around their threshold, since the value at the limit still
// passes: PkBler 100 is A and 101 is B, TenBler 220 is A and 221 is F. A new rule needs both sides
// to fix its comparison.
const std::vector<GradeCase> kGrades = {
    {"NothingWrong", {}, {}, kData, true, true, kGradeA},
    {"AveBlerExactlyFiveIsA", {{kAveBler, 5}}, {}, kData, true, true, kGradeA},
    {"AveBlerSix", {{kAveBler, 6}}, {}, kData, false, false, kGradeB},
    {"AveBlerSixWithTotE22", {{kAveBler, 6}, {kTotE22, 1}}, {}, kData, false, false, kGradeC},
    {"PkBler", {{kPkBler, 101}}, {}, kData, false, false, kGradeB},
    {"PkBlerExactlyHundredIsA", {{kPkBler, 100}}, {}, kData, false, false, kGradeA},
    {"PkE12", {{kPkBler + 4, 401}}, {}, kData, false, false, kGradeB},
    {"AveBlerFiftyOne", {{kAveBler, 51}}, {}, kData, false, false, kGradeC},
    {"AveBler120WithMinBetaStaysD",
     {{kAveBler, 120}},
     {{kAnalogMinBeta, -12}},
     kData,
     false,
     false,
     kGradeD},
    {"MinRefC", {}, {{kAnalogMinRef, 59}}, kData, true, true, kGradeC},
    {"MinI11C", {}, {{kAnalogMinI11, 0.59f}}, kData, true, true, kGradeC},
    {"MinI3C", {}, {{kAnalogMinI3, 0.29f}}, kData, true, true, kGradeC},
    {"MaxI3C", {}, {{kAnalogMaxI3, 0.71f}}, kData, true, true, kGradeC},
    // At a threshold given in tenths the float result equals the float threshold.
    {"MinI11AtTheFThresholdIsOnlyC", {}, {{kAnalogMinI11, 0.48f}}, kData, true, true, kGradeC},
    {"MinBetaC", {}, {{kAnalogMinBeta, -11}}, kData, false, false, kGradeC},
    {"MinBetaExactlyMinusTenIsA", {}, {{kAnalogMinBeta, -10}}, kData, false, false, kGradeA},
    {"MaxBetaC", {}, {{kAnalogMaxBeta, 16}}, kData, false, false, kGradeC},
    {"TotE32OnAudioD", {{kTotE32, 5}}, {}, kAudio, false, false, kGradeD},
    {"TotE32OnDataF", {{kTotE32, 5}}, {}, kData, false, false, kGradeF},
    {"TenBler221F", {{kTenBler, 221}}, {}, kData, false, false, kGradeF},
    {"TenBlerExactly220IsA", {{kTenBler, 220}}, {}, kData, false, false, kGradeA},
    {"TotE32OverThousandOnAudioF", {{kTotE32, 1001}}, {}, kAudio, false, false, kGradeF},
    {"MinRefF", {}, {{kAnalogMinRef, 47}}, kData, true, true, kGradeF},
    {"MinI11F", {}, {{kAnalogMinI11, 0.47f}}, kData, true, true, kGradeF},
    {"MinI3F", {}, {{kAnalogMinI3, 0.23f}}, kData, true, true, kGradeF},
    {"MaxI3F", {}, {{kAnalogMaxI3, 0.85f}}, kData, true, true, kGradeF},
    {"MinBetaF", {}, {{kAnalogMinBeta, -16}}, kData, false, false, kGradeF},
    {"MaxBetaF", {}, {{kAnalogMaxBeta, 21}}, kData, false, false, kGradeF},
    {"MinRefZeroWithoutAnalogGroupsIsA",
     {},
     {{kAnalogMinRef, 0}, {kAnalogMinI11, 0}, {kAnalogMinI3, 0}, {kAnalogMaxI3, 1}},
     kData,
     false,
     false,
     kGradeA},
    {"MinRefZeroWithGroupCOnlyIsC", {}, {{kAnalogMinRef, 0}}, kData, true, false, kGradeC},
    {"MinRefZeroWithGroupFOnlyIsF", {}, {{kAnalogMinRef, 0}}, kData, false, true, kGradeF},
};

class GradeTest : public testing::TestWithParam<GradeCase> {};

// Builds a full input from one row and expects the worst grade among the rules that hold. AveBler
// 6 alone gives B, but together with a TotE22 of 1 it gives C.
TEST_P(GradeTest, WorstRuleThatHoldsWins) {
    const GradeCase& g = GetParam();
    float errorRates[kErrorRateItemCount] = {};
    float analog[kAnalogResultCount] = {};
    // Must come before the overrides below, or it would write the healthy values over those of the
    // case.
    SetHealthyAnalog(analog);
    for (auto [item, value] : g.errorRates)
        errorRates[item] = value;
    for (auto [item, value] : g.analog)
        analog[item] = value;
    EXPECT_EQ(ComputeGrade({errorRates, analog, g.discKind, g.groupC, g.groupF}), g.grade);
}

// The row's name becomes the last part of the test name, so it must be unique and made of letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Rules, GradeTest, testing::ValuesIn(kGrades),
                         [](const auto& info) { return info.param.name; });

// Group C applies here when the module is present or module data exists. Group F asks more: loaded
// results need their own module data, and live ones need the module present. Neither applies
// without an analog test, the 4 in testsRun (5 includes it), or without records.
TEST(AnalogGroups, ApplyOnlyAfterAnAnalogTestWithModuleRecords) {
    struct Case {
        uint32_t testsRun, records;
        bool present;
        uint32_t loaded, moduleData;
        bool c, f;
    } cases[] = {
        {1, 5, true, 0, 0, false, false},  // no analog test
        {8, 5, true, 0, 1, false, false},  // a blank test only
        {4, 0, true, 0, 1, false, false},  // no module record
        {5, 5, true, 0, 0, true, true},    // live, with the module
        {4, 5, true, 1, 0, true, false},   // loaded without module data, module present
        {4, 5, false, 1, 1, true, true},   // loaded with module data
        {4, 5, false, 0, 1, true, false},  // live without the module
        {4, 5, false, 0, 0, false, false}, // no module at all
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "testsRun " << k.testsRun << " records " << k.records << " present "
                     << k.present << " loaded " << k.loaded << " moduleData " << k.moduleData);
        EXPECT_EQ(AnalogGroupCApplies(k.testsRun, k.records, k.present, k.moduleData), k.c);
        EXPECT_EQ(AnalogGroupFApplies(k.testsRun, k.records, k.present, k.loaded, k.moduleData),
                  k.f);
    }
}

// The letters count up from A as 1, and everything from E onwards is held at 5. A character below
// A gives infinity, a limit that no grade can exceed.
TEST(GradeLimit, FromTheLetterCappedAtFAndNoneBelowA) {
    const std::pair<char, float> cases[] = {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4},
                                            {'E', 5}, {'F', 5}, {'Z', 5}};
    for (auto [letter, limit] : cases)
        EXPECT_EQ(GradeLimit(letter), limit) << letter;
    EXPECT_TRUE(std::isinf(GradeLimit(0)));
    // '@' comes directly before 'A' in ASCII, so this checks the edge of the letter range.
    EXPECT_TRUE(std::isinf(GradeLimit('@')));
}

// Passes the limit through a real result object. The alarm needs a grade strictly above the limit:
// with letter D, kGradeD raises none and kGradeF does.
TEST(GradeLimit, MarksOnlyGradesWorseThanTheLetter) {
    rvk::chartkit::QCResultData rates("Error Rates",
                                      std::vector<std::string>(kErrorRateItemCount, "x"));
    struct Case {
        char letter;
        int grade;
        bool alarm;
    } cases[] = {
        {'D', kGradeF, true},  {'D', kGradeD, false}, {'A', kGradeB, true}, {'A', kGradeA, false},
        {'F', kGradeF, false}, {'E', kGradeF, false}, {0, kGradeF, false},
    };
    for (const Case& k : cases) {
        // The same object serves every case, so both the limit and the value are set again each
        // time.
        rates.SetHighLimit(kGradeItem, GradeLimit(k.letter));
        rates.SetItemValue(kGradeItem, static_cast<float>(k.grade));
        // The letter is printed as a number because the last case has 0, which is no printable
        // character.
        EXPECT_EQ(rates.IsHighAlarm(kGradeItem), k.alarm)
            << "GRADE " << int(k.letter) << " grade " << k.grade;
    }
}

// For the other states the result depends on the flag alone: a former fail without an alarm
// becomes a pass, and a former pass with one becomes a fail.
TEST(AlarmStatus, NotRunAndAbortedStayElseFailOnAnyFlag) {
    const struct {
        uint32_t status;
        bool anyAlarm;
        uint32_t result;
    } cases[] = {
        {kStatusNotRun, true, kStatusNotRun},    {kStatusAborted, true, kStatusAborted},
        {kStatusAborted, false, kStatusAborted}, {kStatusRunning, true, kStatusFail},
        {kStatusRunning, false, kStatusPass},    {kStatusPass, true, kStatusFail},
        {kStatusFail, false, kStatusPass},
    };
    for (const auto& k : cases)
        EXPECT_EQ(AlarmStatus(k.status, k.anyAlarm), k.result)
            << "status " << k.status << " alarm " << k.anyAlarm;
}

} // namespace
