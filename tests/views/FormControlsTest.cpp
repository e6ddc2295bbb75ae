/*
 * Checks EnableControls against a table: a row gives the facts, the controls before the call, and
 * the controls and cdTests value expected after it. The rows start with the controls all on or all
 * off, so a control the call should set but leaves alone shows up wherever the two differ.
 */
#include "FormControls.h"

#include <gtest/gtest.h>

using namespace rvk::views;

namespace {

// Sets the eight fields alike; a field added to FormControls needs another value here, or it no
// longer follows the argument.
FormControls All(bool on) {
    return {on, on, on, on, on, on, on, on};
}

struct ControlsCase {
    const char* name;
    // Positional in the rows: the second value is the analog choice (0 none, 1 with analog, 2
    // analog only), the fourth is true in the rows with a disc, and the seventh is given just in
    // AnalogByTheDvdDrive.
    ControlFacts facts;
    FormControls before;
    // In the three rows without a disc MSF and Sectors come out as they went in: both on after
    // All(true), both off after All(false). With a disc exactly one of them is on.
    FormControls after;
    // Equals the second fact except in NoModuleNoDisc, where the choice 1 comes out as 0.
    uint8_t cdTests;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's bytes.
void PrintTo(const ControlsCase& c, std::ostream* os) {
    *os << c.name;
}

class EnableControlsTable : public testing::TestWithParam<ControlsCase> {};

TEST_P(EnableControlsTable, SetsWhatTheStateDecides) {
    const ControlsCase& c = GetParam();
    // No row expects 99, so a call that left cdTests unwritten would fail the second check.
    uint8_t cdTests = 99;
    EXPECT_EQ(EnableControls(c.facts, c.before, cdTests), c.after);
    EXPECT_EQ(cdTests, c.cdTests);
}

// Fields: analog enabled/checked, analog only enabled/checked, MSF, Sectors, Start, Stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnableControlsTable,
    testing::Values(ControlsCase{"NoModuleNoDisc",
                                 {false, 1, 1, false, 1, false},
                                 All(true),
                                 {false, false, false, false, true, true, false, false},
                                 0},
                    ControlsCase{"NoDiscUnderAutomation",
                                 {false, 0, 1, false, 0, true},
                                 All(false),
                                 {false, false, false, false, false, false, true, false},
                                 0},
                    ControlsCase{"DiscInMsf",
                                 {false, 0, 1, true, 1, false},
                                 All(false),
                                 {false, false, false, false, true, false, true, true},
                                 0},
                    ControlsCase{"DiscInSectors",
                                 {false, 0, 1, true, 0, false},
                                 All(true),
                                 {false, false, false, false, false, true, true, true},
                                 0},
                    ControlsCase{"WithAnalog",
                                 {true, 1, 1, true, 0, false},
                                 All(false),
                                 {true, true, true, false, false, true, true, true},
                                 1},
                    ControlsCase{"AnalogOnlyCd",
                                 {true, 2, 1, true, 0, false},
                                 All(true),
                                 {true, false, true, true, false, true, true, true},
                                 2},
                    // On a DVD "Analog" keeps its check beside "Analog Only".
                    ControlsCase{"AnalogOnlyDvd",
                                 {true, 2, 2, true, 0, false},
                                 All(true),
                                 {true, true, true, true, false, true, true, true},
                                 2},
                    // A DVD view's analog choice stands without the module.
                    ControlsCase{"AnalogByTheDvdDrive",
                                 {false, 1, 2, true, 0, false, true},
                                 All(false),
                                 {true, true, true, false, false, true, true, true},
                                 1},
                    ControlsCase{"ErrorRatesOnly",
                                 {true, 0, 1, false, 0, false},
                                 All(true),
                                 {true, false, true, false, true, true, false, false},
                                 0}),
    [](const testing::TestParamInfo<ControlsCase>& info) { return std::string(info.param.name); });

} // namespace
