#pragma once
// A test document in fake contexts for the summary, whose alarm flags stay as the test sets
// them, and the report of one, drawn into a recording DC.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CRVKDoc.h"
#include "FakeDocumentContext.h"
#include "FakeViewContext.h"
#include "MediaMode.h"
#include "SummaryReport.h"
#include "framework/CRecordingDC.h"

namespace summary_test {

namespace fw = rvk::framework;

// The flags as set: the result objects are not consulted.
class SetFlagsDoc : public CRVKDoc {
public:
    void EvaluateAlarms() override { ++evaluations; }
    int evaluations = 0;
};

class SummaryFixture {
public:
    SummaryFixture() {
        setenv("TZ", "UTC", 1);
        tzset();
        doc = std::make_unique<SetFlagsDoc>();
        doc->DiscInfo.DiscPresent = 1;
        doc->DiscInfo.ReadSpeed = 3;
        MediaMode = kMediaCd;
    }
    ~SummaryFixture() { MediaMode = kMediaCd; }

    // Every error and analog item over its limit, on a failed test of both kinds, with the
    // ISO check run: the longest report.
    void Failing() {
        doc->TestOutcomes[kErrorTestStatus] = 3;
        doc->TestOutcomes[kAnalogStatus] = 3;
        doc->TestOutcomes[kIsoChecked] = 1;
        doc->TestOutcomes[kVerifyStatus] = 3;
        for (uint32_t& f : doc->ErrorAlarmFlags)
            f = 1;
        for (uint32_t& f : doc->AnalogAlarmFlags)
            f = 1;
    }

    std::vector<std::string> Drawn(bool paper = false) {
        auto dc = paper ? fw::CRecordingDC::Paper() : fw::CRecordingDC(false, 1280, 1024, 96);
        rvk::charts::SummaryReport report(*doc, frame.FrameSettings(), nullptr);
        report.Draw(dc, 0, {});
        return dc.Texts();
    }

    FakeDocumentContext program;
    FakeViewContext frame;
    std::unique_ptr<SetFlagsDoc> doc;
};

} // namespace summary_test
