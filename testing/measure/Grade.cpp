/*
 * Grades a disc by running its results through a table of threshold rules, one table for CD and
 * one for DVD, and keeping the worst letter whose rule holds. Grades are ascending integers, so
 * the worst is simply the maximum and the order of the rows does not affect the result. The
 * AnalogGroup functions work out the flags that switch the CD table's conditional analog rows on,
 * which the caller passes in through GradeInputs. GradeLimit and AlarmStatus stand apart from the
 * tables and serve the alarm side.
 */
#include "Grade.h"

#include <algorithm>
#include <limits>

#include "DvdParity.h"
#include "ErrorRateStatistics.h"

namespace rvk::measure {

namespace {

enum class Source : uint8_t { ErrorRates, Analog };
enum class Compare : uint8_t { Above, Below };
// Rows of the two analog rules hold only while their group applies.
enum class Group : uint8_t { Always, AnalogC, AnalogF };

// One row of the CD table: it holds when the chosen result lies strictly beyond the threshold, and
// then proposes a grade. The item indexes the array that source selects, so the two must be
// changed together.
struct GradeRule {
    Source source;
    int item;
    Compare compare;
    float threshold;
    int grade;      // on an audio disc
    int otherGrade; // on any other disc
    Group group = Group::Always;
};

// Builds the usual row, whose grade is the same on every disc kind; a row that differs by disc is
// written out in braces.
constexpr GradeRule Rule(Source s, int item, Compare cmp, float threshold, int grade,
                         Group group = Group::Always) {
    return {s, item, cmp, threshold, grade, grade, group};
}

constexpr Source E = Source::ErrorRates;
constexpr Source A = Source::Analog;
constexpr Compare Above = Compare::Above;
constexpr Compare Below = Compare::Below;

// Thresholds are floats, as the results are, so a result equal to one never holds.
constexpr GradeRule kRules[] = {
    Rule(E, kAveBler, Above, 5, kGradeB),
    Rule(E, kPkBler, Above, 100, kGradeB),
    Rule(E, kPkBler + 4, Above, 400, kGradeB), // Pk E12
    Rule(E, kTotE22, Above, 0, kGradeC),
    Rule(E, kAveBler, Above, 50, kGradeC),
    Rule(E, kAveBler, Above, 100, kGradeD),
    Rule(A, kAnalogMinRef, Below, 60, kGradeC, Group::AnalogC),
    Rule(A, kAnalogMinI11, Below, 0.6f, kGradeC, Group::AnalogC),
    Rule(A, kAnalogMinI3, Below, 0.3f, kGradeC, Group::AnalogC),
    Rule(A, kAnalogMaxI3, Above, 0.7f, kGradeC, Group::AnalogC),
    Rule(A, kAnalogMinBeta, Below, -10, kGradeC),
    Rule(A, kAnalogMaxBeta, Above, 15, kGradeC),
    {E, kTotE32, Above, 0, kGradeD, kGradeF}, // uncorrectables: D on audio, F on data
    Rule(E, kTenBler, Above, 220, kGradeF),
    Rule(E, kTotE32, Above, 1000, kGradeF),
    Rule(A, kAnalogMinRef, Below, 48, kGradeF, Group::AnalogF),
    Rule(A, kAnalogMinI11, Below, 0.48f, kGradeF, Group::AnalogF),
    Rule(A, kAnalogMinI3, Below, 0.24f, kGradeF, Group::AnalogF),
    Rule(A, kAnalogMaxI3, Above, 0.84f, kGradeF, Group::AnalogF),
    Rule(A, kAnalogMinBeta, Below, -15, kGradeF),
    Rule(A, kAnalogMaxBeta, Above, 20, kGradeF),
};

constexpr uint8_t kDiscKindAudio = 1;

// The group is checked before any result is read. Rows in the Always group include the beta
// limits, so analogResults must point to valid values even when neither analog group applies; a
// beta of 0 trips none of them. A NaN result fails both comparisons and so never lowers the grade.
bool Applies(const GradeRule& r, const GradeInputs& in) {
    if (r.group == Group::AnalogC && !in.analogGroupC) return false;
    if (r.group == Group::AnalogF && !in.analogGroupF) return false;
    const float v =
        r.source == Source::ErrorRates ? in.errorRates[r.item] : in.analogResults[r.item];
    return r.compare == Compare::Above ? v > r.threshold : v < r.threshold;
}

// A DVD rule: its threshold on a disc of one layer and of two; the group that must apply.
enum class DvdGroup : uint8_t { Always, Analog, Levels };
// A row of the DVD table. Only the reference level and RES rows differ by layer count; DvdRule
// fills both thresholds with one value for the rest.
struct DvdGradeRule {
    Source source;
    int item;
    Compare compare;
    float oneLayer, twoLayers;
    int grade;
    DvdGroup group;
};

constexpr DvdGradeRule DvdRule(Source s, int item, Compare cmp, float threshold, int grade,
                               DvdGroup group = DvdGroup::Always) {
    return {s, item, cmp, threshold, threshold, grade, group};
}

// Several rows may hold for one item: a Pk PIF of 20 passes 9 and 14 but not 30, so B and C are
// proposed and C stands.
constexpr DvdGradeRule kDvdRules[] = {
    DvdRule(E, kDvdAve + 0, Above, 50, kGradeB),    // Ave PI Bytes
    DvdRule(E, kDvdPeak + 0, Above, 250, kGradeB),  // Pk PI Bytes
    DvdRule(E, kDvdAve + 4, Above, 5, kGradeB),     // Ave POE
    DvdRule(E, kDvdPeak + 2, Above, 9, kGradeB),    // Pk PIF
    DvdRule(E, kDvdAve + 4, Above, 20, kGradeC),    // Ave POE
    DvdRule(E, kDvdPeak + 1, Above, 140, kGradeC),  // Pk PIE
    DvdRule(E, kDvdPeak + 2, Above, 14, kGradeC),   // Pk PIF
    DvdRule(E, kDvdPeak + 2, Above, 30, kGradeD),   // Pk PIF
    DvdRule(E, kDvdPeak + 4, Above, 1100, kGradeD), // Pk POE
    DvdRule(E, kDvdTotal + 5, Above, 0, kGradeF),   // Tot POF
    DvdRule(E, kDvdPeak + 1, Above, 280, kGradeF),  // Pk PIE
    DvdRule(E, kDvdUncr, Above, 0, kGradeF),
    {A, kAnalogMinRef, Below, 45, 18, kGradeC, DvdGroup::Levels},
    {A, kAnalogMinRef, Below, 36, 14.4f, kGradeF, DvdGroup::Levels},
    {A, kAnalogMaxRef, Above, 85, 30, kGradeC, DvdGroup::Levels},
    {A, kAnalogMaxRef, Above, 102, 36, kGradeF, DvdGroup::Levels},
    {A, kAnalogMinI3, Below, 0.15f, 0.2f, kGradeC, DvdGroup::Levels}, // Min RES
    {A, kAnalogMinI3, Below, 0.12f, 0.16f, kGradeF, DvdGroup::Levels},
    DvdRule(A, kAnalogMinI11, Below, 0.6f, kGradeC, DvdGroup::Levels), // Min MOD
    DvdRule(A, kAnalogMinI11, Below, 0.48f, kGradeF, DvdGroup::Levels),
    DvdRule(A, kAnalogMinBeta, Below, -5, kGradeC, DvdGroup::Analog),
    DvdRule(A, kAnalogMinBeta, Below, -7.5f, kGradeF, DvdGroup::Analog),
    DvdRule(A, kAnalogMaxBeta, Above, 15, kGradeC, DvdGroup::Analog),
    DvdRule(A, kAnalogMaxBeta, Above, 20, kGradeF, DvdGroup::Analog),
};

// Levels rows need both flags, while Analog rows need analogRules alone.
bool DvdApplies(const DvdGradeRule& r, const DvdGradeInputs& in) {
    if (r.group != DvdGroup::Always && !in.analogRules) return false;
    if (r.group == DvdGroup::Levels && !in.levelRules) return false;
    const float v =
        r.source == Source::ErrorRates ? in.errorRates[r.item] : in.analogResults[r.item];
    // A minimum reference of 40 is below 45 and gives C on one layer, but on two layers it is well
    // above the limit of 18 and this row stays silent.
    const float threshold = in.twoLayers ? r.twoLayers : r.oneLayer;
    return r.compare == Compare::Above ? v > threshold : v < threshold;
}

} // namespace

int ComputeDvdGrade(const DvdGradeInputs& in) {
    int grade = kGradeA;
    for (const DvdGradeRule& r : kDvdRules)
        if (DvdApplies(r, in)) grade = std::max(grade, r.grade);
    return grade;
}

// With a total E32 of 1, an audio disc gets at least D and any other disc F; above 1000 the audio
// disc reaches F as well.
int ComputeGrade(const GradeInputs& in) {
    int grade = kGradeA;
    for (const GradeRule& r : kRules) {
        if (Applies(r, in))
            grade = std::max(grade, in.discKind == kDiscKindAudio ? r.grade : r.otherGrade);
    }
    return grade;
}

// Either a present module or nonzero module data is enough here, wherever the data came from, so
// this group applies whenever group F does.
bool AnalogGroupCApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t moduleData) {
    return (testsRun & kTestsRunAnalog) && moduleRecordCount != 0 &&
           (modulePresent || moduleData != 0);
}

// Stricter than group C: a present module counts only for data not loaded from a file, and module
// data only for loaded data. A loaded test with a module present but moduleData 0 therefore gets
// the C rows without the F rows.
bool AnalogGroupFApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t loadedFromFile, uint32_t moduleData) {
    return (testsRun & kTestsRunAnalog) && moduleRecordCount != 0 &&
           ((modulePresent && loadedFromFile == 0) || (moduleData != 0 && loadedFromFile != 0));
}

// 'A' gives 1 and 'C' gives 3. 'E' and 'F' both give 5, because the difference is capped at
// kGradeF, and later letters give 5 too.
float GradeLimit(char letter) {
    if (letter < 'A') return std::numeric_limits<float>::infinity();
    return static_cast<float>(std::min(letter - 'A', kGradeF) + 1);
}

// A running status is not held back: it becomes pass or fail like a finished one. An earlier fail
// turns into a pass once no alarm is left.
uint32_t AlarmStatus(uint32_t status, bool anyAlarm) {
    if (status == kStatusNotRun || status == kStatusAborted) return status;
    return anyAlarm ? kStatusFail : kStatusPass;
}

} // namespace rvk::measure
