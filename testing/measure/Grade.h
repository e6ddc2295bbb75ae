#pragma once
// The CD grade A to F from fixed thresholds on the error-rate and analog results, the grade
// item's alarm limit, and the test status the alarm marks turn into.
#include <cstdint>

namespace rvk::measure {

inline constexpr int kGradeA = 0, kGradeB = 1, kGradeC = 2, kGradeD = 3, kGradeF = 4;

// Items of the CD "Analog Values" result object that the grade reads (of 21).
inline constexpr int kAnalogResultCount = 21;
enum AnalogResultItem : int {
    kAnalogMinRef = 0,
    kAnalogMinI11 = 1,
    kAnalogMinI3 = 2,
    kAnalogMinBeta = 3,
    kAnalogMaxRef = 14,
    kAnalogMaxI3 = 16,
    kAnalogMaxBeta = 17,
};

// TestsRun: an analog test has run on the data.
inline constexpr uint32_t kTestsRunAnalog = 4;

struct GradeInputs {
    const float* errorRates;    // 24 items (ErrorRateItem)
    const float* analogResults; // 21 items (AnalogResultItem)
    uint8_t discKind;           // 1 audio
    bool analogGroupC;          // the two analog rule groups apply
    bool analogGroupF;
};

// 0 A .. 4 F: the 15 rules in order, strict comparisons, the worst grade found wins.
int ComputeGrade(const GradeInputs& in);

// The DVD grade's inputs: "Error Rates" in its DVD form (DvdErrorRateItem) and "Analog Values"
// (MOD at the I11 item, RES at the I3 item).
struct DvdGradeInputs {
    const float* errorRates;    // 21 items
    const float* analogResults; // 21 items
    bool analogRules;           // an analog test ran on the data and gave module records
    bool levelRules;            // the levels came from the USB module (present, or its data)
    bool twoLayers;             // the physical format information gives two layers
};

// 0 A .. 4 F: the DVD rules, strict comparisons, the worst grade found wins.
int ComputeDvdGrade(const DvdGradeInputs& in);

// Whether the analog rule groups apply (TestsRun bit 4 = an analog test ran on the data).
bool AnalogGroupCApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t moduleData);
bool AnalogGroupFApplies(uint32_t testsRun, uint32_t moduleRecordCount, bool modulePresent,
                         uint32_t loadedFromFile, uint32_t moduleData);

// The grade item's high limit from the GRADE letter: (letter - 'A', at most 4) + 1; a letter
// below 'A' (an empty GRADE gives 0) means no grade limit: +infinity.
float GradeLimit(char letter);

// The words of a test's status.
inline constexpr uint32_t kStatusNotRun = 0, kStatusRunning = 1, kStatusPass = 2, kStatusFail = 3,
                          kStatusAborted = 4;

// A test status after the alarm evaluation: 0 stays 0 (not run), 4 stays 4 (aborted), else 3
// when any flag, else 2.
uint32_t AlarmStatus(uint32_t status, bool anyAlarm);

} // namespace rvk::measure
