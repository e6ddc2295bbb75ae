// The grade and the alarms: the limits handed to the result objects, the checks switched on
// for the tests the data hold, and the marks read back into flags and statuses.
#include "CRVKDoc.h"

#include <initializer_list>
#include <iterator>

#include "DocumentContext.h"
#include "ErrorRateStatistics.h"
#include "Grade.h"
#include "MediaMode.h"

using rvk::DocumentContext;
using rvk::GetDocumentContext;
namespace measure = rvk::measure;

// Leaves the limits as they are when there are no settings or no result object.
void CRVKDoc::SetCircAlarmLimits() {
    const auto settings = GetDocumentContext().Settings();
    if (!settings || !ErrorRates) return;
    const auto& a = settings->AlarmLimits;
    // Integer settings become floats as unsigned 32-bit values.
    auto u = [](int32_t v) { return float(uint32_t(v)); };
    // The position in this array is the item number, so the order must match the result items. A
    // setting of -1 passed through u becomes about 4.29 billion, not a negative limit.
    const float limits[kErrorRateItems] = {
        a.AVBLER,   a.AVE11,     a.AVE21,     a.AVE31,     a.AVE12,    a.AVE22,
        a.AVE32,    u(a.TOTE22), u(a.PKBLER), u(a.PKE11),  u(a.PKE21), u(a.PKE31),
        u(a.PKE12), u(a.PKE22),  u(a.PKE32),  u(a.TOTE32), a.PK10BLER, a.PK10E11,
        a.PK10E21,  a.PK10E31,   a.PK10E12,   a.PK10E22,   a.PK10E32,  0};
    for (int i = 0; i < kErrorRateItems - 1; ++i)
        ErrorRates->SetHighLimit(i, limits[i]);
    // The grade has its own call because its setting must first go through GradeLimit.
    ErrorRates->SetHighLimit(measure::kGradeItem, measure::GradeLimit(a.GRADE[0]));
}

// Sets limits only; which items are checked is decided by EnableAnalogAlarms and
// SetAnalogAlarmChecks. Wide limits of -100 and 1000 go in first, so an item that gets no setting
// below, or a document without settings, still has defined bounds.
void CRVKDoc::SetAnalogAlarmLimits() {
    if (!AnalogValues) return;
    for (int i = 0; i < kAnalogItems; ++i) {
        AnalogValues->SetLowLimit(i, -100);
        AnalogValues->SetHighLimit(i, 1000);
    }
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    if (!settings) return;
    const auto& a = settings->AlarmLimits;
    auto low = [&](int item, float v) { AnalogValues->SetLowLimit(item, v); };
    auto high = [&](int item, float v) { AnalogValues->SetHighLimit(item, v); };
    const bool dvd = MediaMode == kMediaDvd;
    // Two layers: the number of layers in the physical format information, byte 6 bits 5-6.
    const bool twoLayers = ((DvdPhysicalFormat[4 + 2] >> 5) & 3) == 1;

    // For a document not loaded from a file, the limits do not depend on which tests have run; the
    // level limits depend on whether the module is present now.
    if (!LoadedFromFile) {
        if (!dvd) {
            if (context.ModulePresent()) {
                low(kMinRef, a.MINREFCD);
                low(kMinI11, a.MINI11);
                low(kMinI3, a.MINCI3);
            }
            low(kMinBeta, a.MINBETACD);
        } else {
            if (context.ModulePresent()) {
                low(kMinI11, a.MINI14);
                low(kMinI3, a.MINDI3);
                low(kMinRef, twoLayers ? a.MINREFD9 : a.MINREFD5);
                high(kMinRef, 100);
            }
            low(kMinBeta, a.MINBETADVD);
        }
        high(kMaxBeta, a.MAXBETA);
        high(kMaxJit, a.PKJITTER);
        high(kMaxFe, a.PKFE);
        high(kMaxTe, a.PKTE);
        return;
    }

    // A loaded document is limited by the tests its data hold, a DVD's in RunKinds and a CD's in
    // TestsRun. Bit 4 marks the analog test and bit 8 the blank test; items of a test that is not
    // marked keep the wide limits.
    const uint32_t runs = dvd ? RunKinds : TestsRun;
    if (runs & 4) {
        if (!dvd) {
            // The stored data decide here, not the module that may be connected now.
            if (ModuleData) {
                low(kMinRef, a.MINREFCD);
                low(kMinI11, a.MINI11);
                low(kMinI3, a.MINCI3);
                high(kMaxFe, a.PKFE);
                high(kMaxTe, a.PKTE);
            }
            low(kMinBeta, a.MINBETACD);
        } else {
            if (ModuleData) {
                low(kMinI11, a.MINI14);
                low(kMinRef, twoLayers ? a.MINREFD9 : a.MINREFD5);
                low(kMinI3, twoLayers ? a.MINDLI3 : a.MINDI3);
            }
            low(kMinBeta, a.MINBETADVD);
        }
        high(kMaxBeta, a.MAXBETA);
        high(kMaxJit, a.PKJITTER);
    }
    if (runs & 8) {
        high(kMaxFe, a.PKFE);
        high(kMaxTe, a.PKTE);
    }
}

void CRVKDoc::SetDvdAlarmLimits() {
    const auto settings = GetDocumentContext().Settings();
    if (!settings || !ErrorRates) return;
    const auto& a = settings->AlarmLimits;
    auto u = [](int32_t v) { return float(uint32_t(v)); };
    // Ave PIB..Ave POF, UNCR, Pk PIB..Pk POF, GRADE, Tot PIB..Tot POF; item 20 keeps its own.
    const float limits[] = {a.AVPIB,      a.AVPIE,
                            a.AVPIF,      a.AVPOB,
                            a.AVPOE,      a.AVPOF,
                            u(a.TOTUNCR), u(a.PKPIB),
                            u(a.PKPIE),   u(a.PKPIF),
                            u(a.PKPOB),   u(a.PKPOE),
                            u(a.PKPOF),   measure::GradeLimit(a.DVDGRADE[0]),
                            u(a.TOTPIB),  u(a.TOTPIE),
                            u(a.TOTPIF),  u(a.TOTPOB),
                            u(a.TOTPOE),  u(a.TOTPOF)};
    // The array index is the item number: GRADE is item 13 and the totals are items 14 to 19.
    // Reordering the array would give items each other's limits.
    for (size_t i = 0; i < std::size(limits); ++i)
        ErrorRates->SetHighLimit(i, limits[i]);
    // Of the totals only Tot POF is judged.
    for (size_t i = 14; i <= 18; ++i)
        ErrorRates->SetAlarmCheck(i, false);
    // Item 19 is Tot POF, set explicitly so that its check is on whatever it was before.
    ErrorRates->SetAlarmCheck(19, true);
}

namespace {

// Switches on the checks of the items a test is judged on: the blank test's focus and
// tracking, the analog test's beta and jitter, and its levels only when the module measured
// them.
void CheckItems(rvk::chartkit::QCResultData& values, bool blank, bool analog, bool levels) {
    auto check = [&](int item) { values.SetAlarmCheck(size_t(item), true); };
    if (blank) {
        check(kMaxFe);
        check(kMaxTe);
    }
    // Without the analog test the levels flag has no effect.
    if (!analog) return;
    if (levels) {
        check(kMinRef);
        check(kMinI11);
        check(kMinI3);
    }
    check(kMinBeta);
    check(kMaxBeta);
    check(kMaxJit);
}

void UncheckAll(rvk::chartkit::QCResultData& values) {
    for (int i = 0; i < kAnalogItems; ++i)
        values.SetAlarmCheck(size_t(i), false);
}

} // namespace

// Switching on follows the test in progress: state 0x80 takes the blank test's items and 0x100 the
// analog test's. Any other state changes nothing. Checks already on are not cleared first, so they
// add up until a call with false.
void CRVKDoc::EnableAnalogAlarms(bool on) {
    if (!AnalogValues) return;
    if (!on)
        UncheckAll(*AnalogValues);
    else if (TestState == 0x80)
        CheckItems(*AnalogValues, true, false, false);
    else if (TestState == 0x100)
        CheckItems(*AnalogValues, false, true, GetDocumentContext().ModulePresent() || ModuleData);
}

// Sets the checks from the tests the data hold rather than from TestState. Clearing first drops
// checks left from a test that these data do not contain. The levels are checked on stored module
// data alone, even if a module is connected.
void CRVKDoc::SetAnalogAlarmChecks() {
    if (!AnalogValues) return;
    UncheckAll(*AnalogValues);
    const uint32_t runs = MediaMode == kMediaDvd ? RunKinds : TestsRun;
    CheckItems(*AnalogValues, runs & 8, runs & 4, ModuleData != 0);
}

// Gathers the error and analog results with the disc kind, and lets the two Applies functions
// decide whether each analog group counts. The inputs must be filled in before the call, since the
// grade is computed from them alone.
void CRVKDoc::ComputeGrade() {
    const DocumentContext& context = GetDocumentContext();
    const bool module = context.ModulePresent();
    measure::GradeInputs in{};
    in.errorRates = ErrorRateResults;
    in.analogResults = AnalogResults;
    in.discKind = DiscInfo.DiscKind;
    in.analogGroupC = measure::AnalogGroupCApplies(TestsRun, ModuleRecordCount, module, ModuleData);
    in.analogGroupF = measure::AnalogGroupFApplies(TestsRun, ModuleRecordCount, module,
                                                   LoadedFromFile, ModuleData);
    // The grade is stored in the plain results even when there is no ErrorRates object; if there
    // is one, it receives the same value.
    ErrorRateResults[measure::kGradeItem] = float(measure::ComputeGrade(in));
    if (ErrorRates)
        ErrorRates->SetItemValue(measure::kGradeItem, ErrorRateResults[measure::kGradeItem]);
}

void CRVKDoc::EvaluateAlarms() {
    EvaluateAlarmStates(kErrorRateItems);
}

// Refreshes the alarm flags and folds them into the test statuses in TestOutcomes. A status of 0
// is skipped, which leaves its flags untouched. The limits and checks should be set before this
// runs, as the result objects are asked for their alarms here.
void CRVKDoc::EvaluateAlarmStates(int errorItems) {
    uint32_t& error = TestOutcomes[kErrorTestStatus];
    if (error != 0 && ErrorRates) {
        bool any = false;
        // The |= does not stop at the first alarm, so the flags of all errorItems items are
        // updated. With || the later ones would keep old values.
        for (int i = 0; i < errorItems; ++i)
            any |= (ErrorAlarmFlags[i] = ErrorRates->IsHighAlarm(size_t(i))) != 0;
        error = measure::AlarmStatus(error, any);
    }
    if (!AnalogValues) return;
    // The status is taken by reference, so the new value goes straight back into TestOutcomes. Low
    // items are asked for a low alarm and high items for a high one; each item has one flag, so it
    // should appear in one list only.
    const auto evaluate = [&](uint32_t& status, std::initializer_list<int> lows,
                              std::initializer_list<int> highs) {
        if (status == 0) return;
        bool any = false;
        for (int item : lows)
            any |= (AnalogAlarmFlags[item] = AnalogValues->IsLowAlarm(size_t(item))) != 0;
        for (int item : highs)
            any |= (AnalogAlarmFlags[item] = AnalogValues->IsHighAlarm(size_t(item))) != 0;
        status = measure::AlarmStatus(status, any);
    };
    // Focus and tracking have maximum limits only, so the blank test passes an empty low list.
    evaluate(TestOutcomes[kBlankStatus], {}, {kMaxFe, kMaxTe});
    evaluate(TestOutcomes[kAnalogStatus], {kMinRef, kMinI11, kMinI3, kMinBeta},
             {kMaxBeta, kMaxJit});
}
