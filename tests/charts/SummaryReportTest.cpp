// The summary's sections from documents, as the recording DC lists what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "SummaryFixture.h"

namespace summary_test {
namespace {

using Texts = std::vector<std::string>;

// Draws the report into a recording DC and checks the texts, colours and positions it lists. A
// table of cases covers the wording and the limits of single values, each case setting up a fresh
// document before Drawn runs the report. The remaining tests look at the order of sections, the
// red of values over their limit, and the paging, where Paginate supplies the page starts that
// Draw then needs for each sheet. The alarm flags are whatever a test puts in, since the fixture's
// document only counts the requests to evaluate them.
class SummaryReportTest : public SummaryFixture, public testing::Test {
protected:
    // Compares whole texts, not parts: "CIRC Test Results: " is not found when only "CIRC Test
    // Results: Not Performed" was drawn. Trailing and double spaces in the expected texts
    // therefore matter.
    bool Has(const Texts& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The texts after the first that equals from, as many as given.
    Texts After(const Texts& texts, const std::string& from, size_t count) {
        auto at = std::find(texts.begin(), texts.end(), from);
        // A missing start text comes back as a text of its own, so the failed comparison says
        // which one was not drawn.
        if (at == texts.end()) return {"(" + from + " missing)"};
        ++at;
        // Fewer texts than asked for are returned when the list ends early, and none when from is
        // the last text.
        return Texts(at, at + std::min<size_t>(count, texts.end() - at));
    }
};

TEST_F(SummaryReportTest, DocumentsAsTheReportShowsThem) {
    struct Case {
        const char* what;
        // Receives the running fixture, so a case can change the document, the view settings and,
        // through the global, the media mode.
        std::function<void(SummaryReportTest&)> set;
        Texts present;
        Texts absent;
    };
    const Case cases[] = {
        {"nothing run",
         [](SummaryReportTest&) {},
         {"CIRC Test Results: Not Performed", "Analog Test Results: Not Performed",
          "Data Verification Results: Not Performed", "ISO9660 Format Results: Not Performed",
          "Postgap Test Results: Not Performed", "Subcode Skew Test Results: Not Performed",
          "Varnet Signature: ", "Test Speed: 8X  (Analog Measurements are made at 4X)"},
         {"CIRC Test *** PASSED ***", "Analog Test *** PASSED ***"}},
        {"the ISO check's kinds found, though the wrapped list no longer holds them",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kIsoChecked] = 1;
             // Every entry is overwritten with one and the same value, so the three different
             // findings expected below have to come from the bits in IsoKindsFound.
             for (IsoError& e : t.doc->IsoErrorList)
                 e = {40, 0x30, 8};
             t.doc->IsoKindsFound = 1u << 0 | 1u << 8 | 1u << 15;
         },
         {"System Identifier Illegal Character - 8.4.5", "Illegal File Identifier Length - 7.5.1",
          "Illegal Character Justification - 7.4.5", "Volume Identifiers OK"},
         {"System Identifiers OK", "File Identifier Length OK"}},
        {"no disc: the information stops at the speed",
         [](SummaryReportTest& t) {
             t.doc->DiscInfo.DiscPresent = 0;
             t.doc->TestOutcomes[kErrorTestStatus] = 2;
         },
         {"Data Verification Results: Not Performed"},
         {"Sessions: 0", "CIRC Test Results: ", "CIRC Test *** PASSED ***"}},
        {"an aborted error-rate test lists its items in order",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kErrorTestStatus] = 4;
             // Given out of order on purpose of the lookup by index: 0 is the average BLER and 23
             // the grade. Item 8, the peak BLER, stays clear, so its line must be absent.
             for (int item : {9, 0, 23, 15})
                 t.doc->ErrorAlarmFlags[item] = 1;
         },
         {"CIRC Test *** FAILED ***", "Test was Aborted", "Av BLER Over Limit", "Pk E11 Over Limit",
          "Tot E32 Over Limit", "Grade Over Limit"},
         {"Pk BLER Over Limit"}},
        {"a running test passes",
         [](SummaryReportTest& t) { t.doc->TestOutcomes[kErrorTestStatus] = 1; },
         {"CIRC Test *** PASSED ***", "Av BLER = 0.0", "10Pk E32 = 0", "Tot E22 = 0"},
         {}},
        {"DVD, Sum1 only",
         [](SummaryReportTest& t) {
             MediaMode = kMediaDvd;
             t.doc->TestsRun = 1;
             t.doc->TestOutcomes[kErrorTestStatus] = 2;
             t.doc->ErrorRateResults[0] = 12.5f;
             t.doc->ErrorRateResults[6] = 3;
         },
         {"PIPO Test Results: ", "Av PI Bytes = 12.5", "Av PI8  = NA", "Pk PI8  = NA",
          "Tot PI8 = NA", "Av PO8  = NA", "Pk PO8  = NA", "Tot PO8 = NA", "Av POF  = 0.0",
          "Tot UNCR = 3", "PIPO Test *** PASSED ***", "Layers: 1",
          "Track Path: ", "Copy Protect: None", "Region: 12345678"},
         {"Av PIF  = NA"}},
        {"beta varying by exactly 4",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kAnalogStatus] = 2;
             // The warning depends on the spread, maximum minus minimum: 5.0 - 1.0 = 4 is still
             // within plus or minus 2%. Both numbers are exact as floats, so the case sits right
             // on the limit.
             t.doc->AnalogResults[kMinBeta] = 1.0f;
             t.doc->AnalogResults[17] = 5.0f;
         },
         {"Analog Test *** PASSED ***", "Min. Beta = 1.0%", "Max. Beta = 5.0%"},
         {"Warning: Beta Variation Over \u00B12%"}},
        {"beta varying by 4.01, passed",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kAnalogStatus] = 2;
             t.doc->AnalogResults[kMinBeta] = 1.0f;
             // 5.01 - 1.0 = 4.01 is just over the spread of 4; the warning appears but leaves the
             // test passed.
             t.doc->AnalogResults[17] = 5.01f;
         },
         {"Analog Test *** PASSED ***", "Warning: Beta Variation Over \u00B12%"},
         {}},
        {"postgap 150, skew -7 and 7",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kPostgapMeasured] = 1;
             t.doc->TestOutcomes[kSkewMeasured] = 1;
             // Both values sit on the passing side of their limits: a postgap passes from 150
             // sectors up, and a skew passes from -7 to 7. The next two cases step one sector past
             // each limit.
             t.doc->DiscInfo.PostgapSectors = 150;
             t.doc->DiscInfo.SkewSectors = -7;
         },
         {"Postgap = 150 Sectors; PASS", "Skew = -7 Sectors;PASS"},
         {}},
        {"postgap 149, skew 8",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kPostgapMeasured] = 1;
             t.doc->TestOutcomes[kSkewMeasured] = 1;
             t.doc->DiscInfo.PostgapSectors = 149;
             t.doc->DiscInfo.SkewSectors = 8;
         },
         {"Postgap = 149 Sectors; FAIL", "Skew = 8 Sectors;FAIL"},
         {}},
        {"skew -8 fails",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kSkewMeasured] = 1;
             t.doc->DiscInfo.SkewSectors = -8;
         },
         {"Skew = -8 Sectors;FAIL"},
         {}},
        {"grade 3",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kErrorTestStatus] = 2;
             t.doc->ErrorRateResults[23] = 3;
         },
         {"Grade   =  D"},
         {}},
        {"grade 4",
         [](SummaryReportTest& t) {
             t.doc->TestOutcomes[kErrorTestStatus] = 2;
             // Grades count from 0, and the letter after D is F: 3 gives D and 4 gives F, with no
             // E.
             t.doc->ErrorRateResults[23] = 4;
         },
         {"Grade   =  F"},
         {}},
        {"a Mode 1 ISO 9660 disc, bootable, with SafeDisc",
         [](SummaryReportTest& t) {
             t.doc->DiscInfo.DiscKind = 2;
             // 0x10 is shown as Mode 1; the video case further down uses 0x20 and expects no mode
             // in its format line.
             t.doc->TrackTable[0][0].DataMode = 0x10;
             t.doc->DiscInfo.FileSystem = 2;
             t.doc->DiscInfo.Bootable = 1;
             t.doc->SafeDiscFound = 1;
         },
         {"Format: Mode 1 Data - ISO9660 - Bootable - SafeDisc"},
         {}},
        {"video and audio formats",
         [](SummaryReportTest& t) {
             t.doc->DiscInfo.DiscKind = 2;
             t.doc->TrackTable[0][0].DataMode = 0x20;
             t.doc->DiscInfo.FileSystem = 16;
         },
         {"Format: - Video"},
         {}},
        {"an audio disc's length",
         [](SummaryReportTest& t) {
             t.doc->DiscInfo.DiscKind = 1;
             // 75 sectors make a second and 4500 a minute, so these 279232 sectors read back as
             // 62:03:07, with nothing added or taken off.
             t.doc->DiscInfo.SectorCount = 4500 * 62 + 75 * 3 + 7;
             t.doc->DiscInfo.Sessions = 2;
             t.doc->DiscInfo.SessionIncomplete = 1;
         },
         {"Format: Audio", "Total Disc Length: 62:03:07", "Sessions: 2 (Incomplete)"},
         {}},
        {"a 4.7 GB DVD, no 32-bit wrap",
         [](SummaryReportTest& t) {
             MediaMode = kMediaDvd;
             t.doc->DiscInfo.DiscKind = 2;
             // 2295104 * 2048 = 4700372992 bytes, more than 32 bits hold; divided by 1048576 that
             // is 4482.6 MB. A product cut to 32 bits would show 386.6 MB.
             t.doc->DiscInfo.SectorCount = 2295104;
             t.doc->DiscInfo.BlockSize = 2048;
             t.doc->DiscInfo.DiscType = 27;
             // The upper four bits carry the book type, here 10 for DVD+R.
             t.doc->DvdPhysicalFormat[4] = 10 << 4;
             // Bit 5 gives the second layer and bit 4 the opposite track path, hence "Layers: 2"
             // and "OTP".
             t.doc->DvdPhysicalFormat[6] = 1 << 5 | 1 << 4;
             t.doc->DvdCopyright[4] = 1;
             // A clear bit allows a region: 0xFE has only bit 0 clear, which leaves region 1.
             t.doc->DvdCopyright[5] = 0xFE;
         },
         {"Disc Size: 2295104 Sectors; 4482.6 MB", "Book Type: DVD+R", "Disc Type: DVD+R",
          "Layers: 2", "Track Path: OTP", "Copy Protect: CSS", "Region: 1"},
         {}},
        {"a bad speed index and test time print the bare labels",
         [](SummaryReportTest& t) {
             t.doc->DiscInfo.ReadSpeed = 99;
             // The year of such a time does not fit the calendar structure, so the conversion
             // fails and the label has to stand without a date.
             t.doc->DiscInfo.TestTime = INT64_MAX;
         },
         {"Test Speed: ", "Test Date: "},
         {}},
        {"September's date whole",
         [](SummaryReportTest& t) {
             // The longest month name, so a date cut short would show here. The fixture sets the
             // time zone to UTC, which keeps the hour the same on every machine.
             t.doc->DiscInfo.TestTime = 1788796020;
         }, // 2026-09-07 15:47 UTC
         {"Test Date: September 07, 2026  15:47"},
         {}},
        {"texts from data are drawn as data",
         [](SummaryReportTest& t) {
             // Percent signs in the data must come out unchanged. If one of these texts were used
             // as a format string, %n would write to memory and %s would read through a stray
             // pointer.
             t.doc->DiscId = "%s%n%x";
             t.doc->FilePath = "/tmp/%d.rvk";
             t.doc->DiscSignature = "%n%n";
             t.frame.settings.EnterUser = 1;
             t.frame.settings.UserLabels[0] = "Lot %s";
             t.frame.settings.UserValues[0] = "%x%n";
             t.frame.settings.UserPrint[0] = 1;
             // The second label has a value but no print flag, so it must stay out of the report.
             t.frame.settings.UserLabels[1] = "Not printed";
             t.frame.settings.UserValues[1] = "x";
             std::strcpy(t.doc->DiscInfo.UpcEan, "%n");
         },
         {"Disc ID: %s%n%x", "File: /tmp/%d.rvk", "Varnet Signature: %n%n",
          "User Entered Information:", "Lot %s: %x%n", "UPC/EAN: %n"},
         {"Not printed: x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Document, settings and media mode start afresh for each case, before its set runs;
        // otherwise a DVD case would leave its mode to the CD cases after it.
        doc = std::make_unique<SetFlagsDoc>();
        doc->DiscInfo.DiscPresent = 1;
        doc->DiscInfo.ReadSpeed = 3;
        frame.settings = {};
        MediaMode = kMediaCd;
        c.set(*this);
        const Texts texts = Drawn(false);
        for (const std::string& t : c.present)
            EXPECT_TRUE(Has(texts, t)) << t;
        for (const std::string& t : c.absent)
            EXPECT_FALSE(Has(texts, t)) << t;
    }
}

TEST_F(SummaryReportTest, WithoutADiscTheReportGoesOnAtTheVerification) {
    doc->DiscInfo.DiscPresent = 0;
    const Texts texts = Drawn(false);
    EXPECT_EQ(After(texts, "Test Speed: 8X  (Analog Measurements are made at 4X)", 1),
              Texts{"Data Verification Results: Not Performed"});
    // Without a disc the report never asks for the alarms. The counter belongs to the same
    // document throughout, so the drawing with a disc brings it from 0 to exactly 1.
    EXPECT_EQ(doc->evaluations, 0);
    doc->DiscInfo.DiscPresent = 1;
    Drawn(false);
    EXPECT_EQ(doc->evaluations, 1);
}

TEST_F(SummaryReportTest, OverLimitValuesAreRed) {
    doc->TestOutcomes[kErrorTestStatus] = 3;
    // The flag decides the colour, not the value: 220 is red because item 8 is flagged, and the
    // unflagged average stays black.
    doc->ErrorAlarmFlags[8] = 1;
    doc->ErrorRateResults[8] = 220;
    auto dc = fw::CRecordingDC(false, 1280, 1024, 96);
    rvk::charts::SummaryReport(*doc, frame.FrameSettings(), nullptr).Draw(dc, 0, {});
    // Stops the test if the text is missing, because the next line uses the result of Find without
    // checking it.
    ASSERT_NE(dc.Find("Pk BLER = 220"), nullptr);
    EXPECT_EQ(dc.Find("Pk BLER = 220")->color, fw::RGB(200, 0, 0));
    EXPECT_EQ(dc.Find("Av BLER = 0.0")->color, fw::RGB(0, 0, 0));
    EXPECT_EQ(dc.Find("CIRC Test *** FAILED ***")->color, fw::RGB(200, 0, 0));
    EXPECT_EQ(dc.Find("Pk BLER Over Limit")->color, fw::RGB(200, 0, 0));
    // The same item order on the failure list as the Part's, each a line of its own.
    const fw::CRecordingDC::Op* failed = dc.Find("CIRC Test *** FAILED ***");
    // y grows downwards, so a larger value means the item stands below the verdict.
    EXPECT_GT(dc.Find("Pk BLER Over Limit")->y, failed->y);
}

// Paper: 60 lines a page, every page; a section is never cut; the pages after the first keep
// the header with their number and nothing of the disc's lines.
TEST_F(SummaryReportTest, PagesBreakBetweenSectionsWithinSixtyLines) {
    Failing();
    auto dc = fw::CRecordingDC::Paper();
    rvk::charts::SummaryReport report(*doc, frame.FrameSettings(), nullptr);
    // One entry per page, holding the section that the page starts with; the first page must start
    // with the disc information.
    const std::vector<int> pages = report.Paginate(dc);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], rvk::charts::kDiscInformation);
    const int cy = rvk::charts::SummaryReport::TextHeight(dc);
    Texts all;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        auto sheet = fw::CRecordingDC::Paper();
        // Pages count from 1 here, and a negative result means that the page does not exist. Drawn
        // passes 0 with an empty list to get the report unpaged.
        ASSERT_GE(report.Draw(sheet, page, pages), 0);
        for (const auto& op : sheet.Ops()) {
            EXPECT_LE(op.y, 60 * cy) << op.text;
            EXPECT_LE(op.y, sheet.GetDeviceCaps(fw::VERTRES)) << op.text;
        }
        EXPECT_NE(sheet.Find("Page No. " + std::to_string(page)), nullptr);
        if (page > 1) {
            for (const auto& t : sheet.Texts()) {
                // rfind with position 0 tests the beginning only: 0 means that the text starts
                // with the label, so "Test Date: " would not be mistaken for "Date: ".
                EXPECT_NE(t.rfind("Date: ", 0), 0u) << t;
                EXPECT_NE(t.rfind("File: ", 0), 0u) << t;
                EXPECT_NE(t.rfind("Disc ID: ", 0), 0u) << t;
            }
        }
        for (const auto& t : sheet.Texts())
            if (t.rfind("Page No.", 0) && t != "RVK " && t != "v2.4.3" && t != "Summary of Results")
                all.push_back(t);
    }
    // Nothing lost or doubled across the pages.
    auto whole = fw::CRecordingDC(true, 4810, 100000, 600);
    report.Draw(whole, 1, {rvk::charts::kDiscInformation});
    Texts expected;
    for (const auto& t : whole.Texts())
        if (t.rfind("Page No.", 0) && t != "RVK " && t != "v2.4.3" && t != "Summary of Results")
            expected.push_back(t);
    EXPECT_EQ(all, expected);
    // Past the last page nothing is drawn.
    auto past = fw::CRecordingDC::Paper();
    // Three pages exist, so page 4 returns -1 and must leave the sheet empty, without even a
    // heading.
    EXPECT_EQ(report.Draw(past, 4, pages), -1);
    EXPECT_TRUE(past.Ops().empty());
}

} // namespace
} // namespace summary_test
