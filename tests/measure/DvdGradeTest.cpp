// The DVD grade: every rule at its threshold (not raised) and beyond it (raised), on one layer
// and two, with the analog rules only when the analog test gave records and the level rules
// only with the module's levels; the worst grade found wins.
#include <gtest/gtest.h>

#include "DvdParity.h"
#include "Grade.h"

namespace measure = rvk::measure;

namespace {

enum Source { E, A };

struct Case {
    const char* name;
    Source source;
    int item;
    float at;     // the threshold: no grade yet
    float beyond; // just past it
    int grade;    // what beyond gives
    bool twoLayers = false;
};

// A clean disc's analog results: nothing near a rule.
void CleanAnalog(float* a) {
    a[measure::kAnalogMinRef] = 60, a[measure::kAnalogMaxRef] = 70;
    a[measure::kAnalogMinI3] = 0.3f, a[measure::kAnalogMinI11] = 0.7f;
    a[measure::kAnalogMinBeta] = 0, a[measure::kAnalogMaxBeta] = 5;
}

int Grade(const float* e, const float* a, bool twoLayers, bool analog = true, bool levels = true) {
    return measure::ComputeDvdGrade({e, a, analog, levels, twoLayers});
}

TEST(DvdGrade, EachRuleAtAndBeyondItsThreshold) {
    using measure::kDvdAve;
    using measure::kDvdPeak;
    const Case cases[] = {
        {"Ave PI Bytes", E, kDvdAve + 0, 50, 50.1f, 1},
        {"Pk PI Bytes", E, kDvdPeak + 0, 250, 251, 1},
        {"Ave POE B", E, kDvdAve + 4, 5, 5.1f, 1},
        {"Pk PIF B", E, kDvdPeak + 2, 9, 10, 1},
        {"Ave POE C", E, kDvdAve + 4, 20, 20.1f, 2},
        {"Pk PIE C", E, kDvdPeak + 1, 140, 141, 2},
        {"Pk PIF C", E, kDvdPeak + 2, 14, 15, 2},
        {"Pk PIF D", E, kDvdPeak + 2, 30, 31, 3},
        {"Pk POE D", E, kDvdPeak + 4, 1100, 1101, 3},
        {"Tot POF", E, measure::kDvdTotal + 5, 0, 1, 4},
        {"Pk PIE F", E, kDvdPeak + 1, 280, 281, 4},
        {"UNCR", E, measure::kDvdUncr, 0, 1, 4},
        {"Min REF C", A, measure::kAnalogMinRef, 45, 44.9f, 2},
        {"Min REF F", A, measure::kAnalogMinRef, 36, 35.9f, 4},
        {"Min REF C two layers", A, measure::kAnalogMinRef, 18, 17.9f, 2, true},
        {"Min REF F two layers", A, measure::kAnalogMinRef, 14.4f, 14.3f, 4, true},
        {"Max REF C", A, measure::kAnalogMaxRef, 85, 85.1f, 2},
        {"Max REF F", A, measure::kAnalogMaxRef, 102, 102.1f, 4},
        {"Max REF C two layers", A, measure::kAnalogMaxRef, 30, 30.1f, 2, true},
        {"Max REF F two layers", A, measure::kAnalogMaxRef, 36, 36.1f, 4, true},
        {"Min RES C", A, measure::kAnalogMinI3, 0.15f, 0.14f, 2},
        {"Min RES F", A, measure::kAnalogMinI3, 0.12f, 0.11f, 4},
        {"Min RES C two layers", A, measure::kAnalogMinI3, 0.2f, 0.19f, 2, true},
        {"Min RES F two layers", A, measure::kAnalogMinI3, 0.16f, 0.15f, 4, true},
        {"Min MOD C", A, measure::kAnalogMinI11, 0.6f, 0.59f, 2},
        {"Min MOD F", A, measure::kAnalogMinI11, 0.48f, 0.47f, 4},
        {"Min MOD C two layers", A, measure::kAnalogMinI11, 0.6f, 0.59f, 2, true},
        {"Min BETA C", A, measure::kAnalogMinBeta, -5, -5.1f, 2},
        {"Min BETA F", A, measure::kAnalogMinBeta, -7.5f, -7.6f, 4},
        {"Max BETA C", A, measure::kAnalogMaxBeta, 15, 15.1f, 2},
        {"Max BETA F", A, measure::kAnalogMaxBeta, 20, 20.1f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float e[21] = {}, a[21] = {};
        CleanAnalog(a);
        if (c.twoLayers) a[measure::kAnalogMinRef] = 25, a[measure::kAnalogMaxRef] = 25;
        float* target = c.source == E ? e : a;
        // A rule for F also holds the C rule below it at its F threshold.
        target[c.item] = c.at;
        const int atGrade = Grade(e, a, c.twoLayers);
        EXPECT_LT(atGrade, c.grade);
        target[c.item] = c.beyond;
        EXPECT_EQ(Grade(e, a, c.twoLayers), c.grade);
    }
}

TEST(DvdGrade, WhichRulesApply) {
    float e[21] = {}, a[21] = {};
    CleanAnalog(a);
    // Beyond the single-layer F, within the dual-layer rules.
    a[measure::kAnalogMinRef] = 20, a[measure::kAnalogMaxRef] = 25;
    EXPECT_EQ(Grade(e, a, false), measure::kGradeF);
    EXPECT_EQ(Grade(e, a, true), measure::kGradeA);
    // Without the module's levels only beta counts; without analog records nothing analog.
    EXPECT_EQ(Grade(e, a, false, true, false), measure::kGradeA);
    a[measure::kAnalogMaxBeta] = 16;
    EXPECT_EQ(Grade(e, a, false, true, false), measure::kGradeC);
    EXPECT_EQ(Grade(e, a, false, false, true), measure::kGradeA);
    // Min MOD 0.5 gives C and 0.4 F on either layer count.
    CleanAnalog(a);
    for (bool two : {false, true}) {
        if (two) a[measure::kAnalogMinRef] = a[measure::kAnalogMaxRef] = 25;
        a[measure::kAnalogMinI11] = 0.5f;
        EXPECT_EQ(Grade(e, a, two), measure::kGradeC);
        a[measure::kAnalogMinI11] = 0.4f;
        EXPECT_EQ(Grade(e, a, two), measure::kGradeF);
    }
    // An uncorrectable block and a low reflectivity: F, not C.
    CleanAnalog(a);
    a[measure::kAnalogMinRef] = 40;
    EXPECT_EQ(Grade(e, a, false), measure::kGradeC);
    e[measure::kDvdUncr] = 1;
    EXPECT_EQ(Grade(e, a, false), measure::kGradeF);
}

} // namespace
