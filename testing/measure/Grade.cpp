#include "Grade.h"

#include <algorithm>
#include <limits>

#include "ErrorRateStatistics.h"

namespace rvk::measure {

namespace {

enum class Source : uint8_t { ErrorRates, Analog };
enum class Compare : uint8_t { Above, Below };
// Rows of the two analog rules hold only while their group applies.
enum class Group : uint8_t { Always, AnalogC, AnalogF };

struct GradeRule {
    Source source;
    int item;
    Compare compare;
    float threshold;
    int grade;      // on an audio disc
    int otherGrade; // on any other disc
    Group group = Group::Always;
};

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

bool Applies(const GradeRule& r, const GradeInputs& in) {
    if (r.group == Group::AnalogC && !in.analogGroupC) return false;
    if (r.group == Group::AnalogF && !in.analogGroupF) return false;
    const float v =
        r.source == Source::ErrorRates ? in.errorRates[r.item] : in.analogResults[r.item];
    return r.compare == Compare::Above ? v > r.threshold : v < r.threshold;
}

} // namespace

int ComputeGrade(const GradeInputs& in) {
    int grade = kGradeA;
    for (const GradeRule& r : kRules) {
        if (Applies(r, in))
            grade = std::max(grade, in.discKind == kDiscKindAudio ? r.grade : r.otherGrade);
    }
    return grade;
}

bool AnalogGroupCApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t moduleData) {
    return (testsRun & kTestsRunAnalog) && moduleRecordCount != 0 &&
           (modulePresent || moduleData != 0);
}

bool AnalogGroupFApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t loadedFromFile, uint32_t moduleData) {
    return (testsRun & kTestsRunAnalog) && moduleRecordCount != 0 &&
           ((modulePresent && loadedFromFile == 0) || (moduleData != 0 && loadedFromFile != 0));
}

float GradeLimit(char letter) {
    if (letter < 'A') return std::numeric_limits<float>::infinity();
    return static_cast<float>(std::min(letter - 'A', kGradeF) + 1);
}

uint32_t AlarmStatus(uint32_t status, bool anyAlarm) {
    if (status == kStatusNotRun || status == kStatusAborted) return status;
    return anyAlarm ? kStatusFail : kStatusPass;
}

} // namespace rvk::measure
