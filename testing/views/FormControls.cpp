/*
 * Turns the facts into control states in two independent steps, analog choice first and disc
 * buttons second, working on a by-value copy so that undecided states carry over.
 */
#include "FormControls.h"

namespace rvk::views {

FormControls EnableControls(const ControlFacts& facts, FormControls c, uint8_t& cdTests) {
    cdTests = facts.CDTests;
    if (facts.ModulePresent || facts.AnalogByDrive) {
        c.AnalogEnabled = c.AnalogOnlyEnabled = true;
        if (cdTests == 1) {
            c.AnalogChecked = true;
            c.AnalogOnlyChecked = false;
        } else if (cdTests == 2) {
            c.AnalogOnlyChecked = true;
            // Selection 2 clears the analog box only in media mode 1; in other modes its earlier
            // state stays, as both boxes do for a selection above 2.
            if (facts.MediaMode == 1) c.AnalogChecked = false;
        } else if (cdTests == 0) {
            c.AnalogChecked = c.AnalogOnlyChecked = false;
        }
    } else {
        c.AnalogEnabled = c.AnalogChecked = false;
        c.AnalogOnlyEnabled = c.AnalogOnlyChecked = false;
        cdTests = 0;
    }
    if (facts.DiscPresent) {
        c.MsfChecked = facts.MsfDisplay == 1;
        c.SectorsChecked = !c.MsfChecked;
        c.StartEnabled = c.StopEnabled = true;
    } else {
        // A load cycle brings the disc under automation.
        c.StartEnabled = facts.Automation;
        c.StopEnabled = false;
    }
    return c;
}

} // namespace rvk::views
