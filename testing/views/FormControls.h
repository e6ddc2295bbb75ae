#pragma once
// The states of the test views' check boxes, radios and buttons, set from the settings and
// the disc.
#include <cstdint>

namespace rvk::views {

struct FormControls {
    bool AnalogEnabled = false, AnalogChecked = false;
    bool AnalogOnlyEnabled = false, AnalogOnlyChecked = false;
    bool MsfChecked = false, SectorsChecked = false;
    bool StartEnabled = false, StopEnabled = false;

    bool operator==(const FormControls&) const = default;
};

struct ControlFacts {
    bool ModulePresent = false;
    // The main frame's test selection: 0 error rates, 1 with analog, 2 analog only.
    uint8_t CDTests = 0;
    // 1: CD.
    uint8_t MediaMode = 1;
    bool DiscPresent = false;
    // The current main test view's display flag of the range fields.
    uint8_t MsfDisplay = 0;
    bool Automation = false;
    // The drive measures the analog channels itself (the DVD views): the analog choice needs
    // no module.
    bool AnalogByDrive = false;
};

// The controls' new states from their current ones: what the facts do not decide stays.
// Without the analog module the selection falls back to 0, returned in cdTests.
FormControls EnableControls(const ControlFacts& facts, FormControls controls, uint8_t& cdTests);

} // namespace rvk::views
