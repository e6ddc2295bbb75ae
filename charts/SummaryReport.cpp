/*
 * Writes the summary report of a test document onto a device context, section by section in the
 * order of kOrder. Each section method takes a Pen, which holds the columns, fonts and current y.
 * With a measuring Pen the same methods draw nothing but still move y, and Paginate uses that to
 * find the section at which each page begins. Draw takes those starts and draws one page, or
 * everything for page 0. A section must therefore advance y equally in both passes, or pages would
 * break in the wrong place.
 */
#include "SummaryReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CRVKDoc.h"
#include "DiscTypeName.h"
#include "MainFrameSettings.h"
#include "MediaMode.h"
#include "TestSpeeds.h"
#include "dib/Dibapi.h"
#include "framework/TextFormat.h"

namespace fw = rvk::framework;

namespace rvk::charts {

namespace {

constexpr fw::COLORREF kRed = fw::RGB(200, 0, 0);
constexpr fw::COLORREF kBlack = fw::RGB(0, 0, 0);
// The order of drawing; a printed page may begin at any of these.
constexpr int kOrder[] = {kDiscInformation,  kErrorRateResults, kAnalogResults,
                          kErrorRateVerdict, kAnalogVerdict,    kDataVerification,
                          kIso9660Format,    kPostgap,          kSubcodeSkew};

// Our own constant formats with numbers only; texts from data are appended, never formatted.
using rvk::framework::Format;
using rvk::framework::LocalTimeText;

int Truncate(double v) {
    return static_cast<int>(v);
}

} // namespace

// Where the report writes: the DC, the columns and text height, the fonts, and the line; in a
// measuring pass nothing is drawn and only the line moves.
struct SummaryReport::Pen {
    // All positions derive from the device width. On a screen 800 wide W is 600, giving left 18
    // and columns at 90, 240 and 390; a printer uses its full width. The text is measured before
    // the pen selects a font of its own.
    Pen(fw::CDC& dc, bool measure) : dc(dc), measure(measure) {
        const int res = dc.GetDeviceCaps(fw::HORZRES);
        W = dc.IsPrinting() ? res : Truncate(0.75 * res);
        const fw::CSize prefix = dc.GetTextExtent("RVK ");
        cw = prefix.cx / 4;
        // Kept at 1 or more, because Paginate divides by it.
        cy = std::max(prefix.cy, 1);
        step = Truncate(1.5 * cy);
        left = W / 33;
        c1 = Truncate(0.15 * W);
        c2 = Truncate(0.4 * W);
        c3 = Truncate(0.65 * W);
        big.CreatePointFont(180, "Arial", &dc);
        medium.CreatePointFont(140, "Arial", &dc);
        body.CreatePointFont(100, "Arial", &dc);
    }
    ~Pen() {
        // The pen's fonts are destroyed right after this, so the device must get its former font
        // back first. A measuring pen selected nothing and has nothing to restore.
        if (!measure) dc.SelectObject(previous);
    }
    void Select(fw::CFont& font) {
        if (measure) return;
        fw::CFont* was = dc.SelectObject(&font);
        // Only the first selection remembers the old font; later ones would return one of the
        // pen's own fonts.
        if (!selected) previous = was;
        selected = true;
    }
    // Leaves y alone: callers advance it themselves, so several texts can share a line.
    void Text(int x, const std::string& text, fw::COLORREF color = kBlack) {
        if (measure) return;
        dc.SetTextColor(color);
        dc.TextOut(x, y, text);
    }

    fw::CDC& dc;
    const bool measure;
    int W, cw, cy, step, left, c1, c2, c3;
    int y = 0;
    fw::CFont big, medium, body;
    fw::CFont* previous = nullptr;
    bool selected = false;
};

SummaryReport::SummaryReport(CRVKDoc& doc, const rvk::shell::MainFrameSettings* settings,
                             const QImage* logo)
    : m_doc(doc), m_settings(settings), m_logo(logo) {}

bool SummaryReport::Dvd() const {
    // Any mode other than CD is reported as DVD.
    return MediaMode != kMediaCd;
}

int SummaryReport::TextHeight(fw::CDC& dc) {
    // The same measure as the pen's cy, so a y returned by Draw can be turned into a number of
    // lines.
    return std::max(dc.GetTextExtent("RVK ").cy, 1);
}

// Page 0 draws the full report and ignores pageStarts. Higher pages count from 1; one beyond the
// list returns -1 before anything is drawn.
int SummaryReport::Draw(fw::CDC& dc, int page, const std::vector<int>& pageStarts) {
    if (page > 0 && (pageStarts.empty() || static_cast<size_t>(page) > pageStarts.size()))
        return -1;
    Pen pen(dc, false);
    dc.SetBkColor(fw::RGB(255, 255, 255));
    Header(pen, page);
    // Each page runs from its own start up to the next page's start. With two starts, page 1 stops
    // before the second and page 2 finds no further start, so it draws to the end of kOrder.
    const int from = page > 0 ? pageStarts[page - 1] : kDiscInformation;
    const int to =
        page > 0 && static_cast<size_t>(page) < pageStarts.size() ? pageStarts[page] : -1;
    bool drawing = false;
    for (int section : kOrder) {
        if (section == to) break;
        // kTop is accepted as another name for the first section.
        if (section == from || (from == kTop && section == kDiscInformation)) drawing = true;
        if (drawing) Section(pen, section);
    }
    dc.SetTextColor(kBlack);
    return pen.y;
}

// Breaks between sections, not inside them. The result holds the first section of each page and
// has at least one entry, since page 1 is entered before the loop.
std::vector<int> SummaryReport::Paginate(fw::CDC& dc) {
    Pen header(dc, true);
    Header(header, 1);
    const int top = header.y;
    const int cy = header.cy;
    // The smaller of the fixed line limit and what the device height holds.
    const int limit = std::min(kLinesPerPage, dc.GetDeviceCaps(fw::VERTRES) / cy);
    std::vector<int> starts{kDiscInformation};
    int y = top;
    for (int section : kOrder) {
        // A fresh pen starts at y 0, so its y after the call is the section's height.
        Pen measure(dc, true);
        Section(measure, section);
        const int height = measure.y;
        // A section that does not fit starts the next page, unless the page holds nothing yet.
        if ((y + height) / cy > limit && y > top) {
            starts.push_back(section);
            y = top;
        }
        y += height;
    }
    return starts;
}

// In a measuring pass this just sets y to where the first section begins; that is how Paginate
// learns the space the header takes.
void SummaryReport::Header(Pen& pen, int page) {
    fw::CDC& dc = pen.dc;
    const int logoWidth = pen.W / 3;
    // Keeps the logo at 27 to 5: a width of 600 gives 200 by 37.
    const int logoHeight = logoWidth * 5 / 27;
    if (!pen.measure && m_logo && !m_logo->isNull()) {
        const dib::HDIB logo = dib::BitmapToDIB(*m_logo);
        const fw::DibPixels bits = dib::FindDIBBits(logo);
        // Fixed pixel margins on screen, margins that scale with the device on paper.
        const int x = dc.IsPrinting() ? pen.left : 20;
        const int y = dc.IsPrinting() ? pen.cy : 20;
        dc.StretchDIBits(x, y, logoWidth, logoHeight, 0, 0, bits.width, bits.height, bits);
    }
    if (!pen.measure) {
        dc.SetTextColor(kRed);
        // With TA_UPDATECP the texts start at the current position and move it, so the version
        // follows the name although the fonts differ. The coordinates passed to TextOut are
        // ignored meanwhile.
        dc.SetTextAlign(fw::TA_BASELINE | fw::TA_UPDATECP);
        dc.MoveTo((pen.W - 9 * pen.cw) / 2, 3 * pen.cy);
        pen.Select(pen.big);
        dc.TextOut(0, 0, "RVK ");
        pen.Select(pen.medium);
        dc.TextOut(0, 0, "v2.4.3");
        // Pen::Text gives explicit coordinates, so the current-position mode has to be off from
        // here on.
        dc.SetTextAlign(fw::TA_BASELINE | fw::TA_NOUPDATECP);
        pen.y = 5 * pen.cy;
        pen.Text((pen.W - 18 * pen.cw) / 2, "Summary of Results");
        pen.Select(pen.body);
    }
    // Set outside the drawing branch so that both passes go on from the same line.
    pen.y = 7 * pen.cy;
    if (dc.IsPrinting()) {
        pen.Text(pen.c3, Format("Page No. %d", page));
        pen.y += pen.step;
    }
}

// The error and analog sections need a disc and take no height without one. The others appear in
// any case and say themselves when their test was not performed.
void SummaryReport::Section(Pen& pen, int section) {
    const bool present = m_doc.DiscInfo.DiscPresent != 0;
    switch (section) {
    case kDiscInformation:
        return DiscInformation(pen);
    case kErrorRateResults:
        return present ? ErrorRateResults(pen) : void();
    case kAnalogResults:
        return present ? AnalogResults(pen) : void();
    case kErrorRateVerdict:
        return present ? ErrorRateVerdict(pen) : void();
    case kAnalogVerdict:
        return present ? AnalogVerdict(pen) : void();
    case kDataVerification:
        return DataVerification(pen);
    case kIso9660Format:
        return Iso9660Format(pen);
    case kPostgap:
        return Postgap(pen);
    case kSubcodeSkew:
        SubcodeSkew(pen);
        // The signature is not in kOrder; it is tied to the last section, so the two stay on the
        // same page.
        return Signature(pen);
    default:
        return;
    }
}

// The height varies with the user fields, the media and the presence of a disc, which is why
// paging measures it rather than using a constant.
void SummaryReport::DiscInformation(Pen& pen) {
    const DiscInfoBlock& info = m_doc.DiscInfo;
    // This is the day of drawing; the test's own date stands beside it when one is stored.
    pen.Text(pen.left, "Date: " + LocalTimeText(std::time(nullptr), "%B %d, %Y"));
    if (info.TestTime != 0)
        pen.Text(pen.c2, "Test Date: " + LocalTimeText(info.TestTime, "%B %d, %Y  %H:%M"));
    pen.y += pen.step;
    pen.Text(pen.left, "File: " + m_doc.FilePath);
    pen.y += pen.step;
    pen.Text(pen.left, "Disc ID: " + m_doc.DiscId);
    pen.y += pen.step;
    // A document loaded from a file gets the heading even if user entry is switched off. The
    // labels and values come from the settings in both cases.
    if ((m_settings && m_settings->EnterUser) || m_doc.LoadedFromFile) {
        pen.Text(pen.left, "User Entered Information:");
        for (int i = 0; m_settings && i < rvk::shell::kUserFieldCount; ++i) {
            // A skipped field leaves no blank line, because y moves after this test.
            if (!m_settings->UserPrint[i] || m_settings->UserValues[i].empty()) continue;
            pen.y += pen.step;
            pen.Text(pen.c1, m_settings->UserLabels[i] + ": " + m_settings->UserValues[i]);
        }
    }
    pen.y += pen.step;

    const std::string type =
        "Disc Type: " + rvk::disc::PrintedDiscTypeName(info.DiscType, info.CapacityMinutes);
    pen.Text(pen.left, type);
    // The length is bounded by the array, since a full field may have no terminating zero.
    pen.Text(pen.c2, std::string("UPC/EAN: ") +
                         std::string(info.UpcEan, strnlen(info.UpcEan, sizeof info.UpcEan)));
    pen.y += pen.step;

    // The physical-format word: the descriptor's first four bytes, the first the lowest.
    const uint8_t* pf = m_doc.DvdPhysicalFormat + 4;
    const uint32_t physical =
        pf[0] | uint32_t(pf[1]) << 8 | uint32_t(pf[2]) << 16 | uint32_t(pf[3]) << 24;
    if (Dvd()) {
        // These bits are bits 5 and 6 of descriptor byte 6, the ones the single chart tests for
        // its layer break. A byte of 0x31 holds 1 there, so two layers are printed, and its bit 4
        // makes the track path OTP.
        const unsigned layerBits = (physical >> 21) & 3;
        pen.Text(pen.left, Format("Layers: %u", layerBits + 1));
        std::string path = "Track Path: ";
        // With one layer the label stays without a value.
        if (layerBits) path += (physical >> 20) & 1 ? "OTP" : "PTP";
        pen.Text(pen.c2, path);
        pen.y += pen.step;
        std::string protect = "Copy Protect: ";
        switch (m_doc.CopyProtectionType()) {
        case 0:
            protect += "None";
            break;
        case 1:
            protect += "CSS";
            break;
        case 2:
            protect += "CPRM";
            break;
        default:
            break;
        }
        pen.Text(pen.left, protect);
        std::string regions = "Region: ";
        const uint8_t regionByte = m_doc.DvdCopyright[5];
        // A cleared bit permits its region: 0xFE prints 1, and 0 prints 12345678.
        for (int r = 0; r < 8; ++r)
            if (!(regionByte & (1 << r))) regions += char('1' + r);
        pen.Text(pen.c2, regions);
        pen.y += pen.step;
    }

    // An index from a file may be anything: no speed then.
    const int speed = TestSpeedAt(Dvd(), info.DiscKind == 64 && Dvd() ? 4 : info.ReadSpeed);
    // Speed 0 leaves the label without a value and drops the remark on the analog speed.
    if (speed) {
        std::string text = Format("Test Speed: %dX", speed);
        if (IsMaxSpeed(Dvd(), speed)) text += " MAX";
        text += Format("  (Analog Measurements are made at %dX)", AnalogTestSpeed(Dvd()));
        pen.Text(pen.left, text);
    } else {
        pen.Text(pen.left, "Test Speed: ");
    }
    // What follows describes the disc itself, so the section closes here with its usual gap. The
    // alarms are not evaluated on this path.
    if (!info.DiscPresent) {
        pen.y += 2 * pen.cy;
        return;
    }
    pen.y += pen.step;

    pen.Text(pen.left, info.SessionIncomplete == 1
                           ? Format("Sessions: %d (Incomplete)", info.Sessions)
                           : Format("Sessions: %d", info.Sessions));
    std::string format = "Format: ";
    if (info.DiscKind == 64) format += "Blank";
    if (info.DiscKind == 1 || info.DiscKind == 32) {
        format += "Audio";
    } else if (info.DiscKind == 16) {
        format += "Enhanced CD";
    } else if (info.DiscKind == 4) {
        format += "Mixed Mode";
    } else {
        // Uses the first entry of the track table for the whole disc. The two mode bits are tested
        // separately, so both texts can appear.
        const uint8_t mode = m_doc.TrackTable[0][0].DataMode;
        if (mode & 0x10) format += "Mode 1 Data";
        if (mode & 0x20) format += "Mode 2 Data";
        switch (info.FileSystem) {
        case 2:
            format += " - ISO9660";
            break;
        case 4:
            format += " - Joliet";
            break;
        case 8:
            format += "Data - HFS";
            break;
        case 10:
            format += " - ISO9660+HFS";
            break;
        case 12:
            format += " - JOLIET+HFS";
            break;
        case 32:
            format += " - RockRidge";
            break;
        case 16:
            // Replaces the text built so far, including the data mode, where the other cases
            // append to it.
            format = "Format: - Video";
            break;
        default:
            break;
        }
        if (info.Bootable == 1) format += " - Bootable";
        if (m_doc.SafeDiscFound) format += " - SafeDisc";
    }
    pen.Text(pen.c2, format);
    pen.y += pen.step;

    pen.Text(pen.left, Format("Tracks: %d", info.TrackCount));
    pen.Text(pen.c2, Format("Sector Size: %d", info.BlockSize));
    pen.y += pen.step;

    // Held in 64 bits because the byte count below can pass 32 bits: 2,295,104 sectors of 2048
    // bytes are about 4.7 billion.
    const uint64_t sectors = info.SectorCount;
    if (info.DiscKind == 1 || info.DiscKind == 16) {
        // A CD has 75 sectors a second and so 4500 a minute: 20,000 sectors print as 04:26:50.
        pen.Text(pen.left, Format("Total Disc Length: %.2d:%.2d:%.2d", int(sectors / 4500),
                                  int(sectors % 4500 / 75), int(sectors % 75)));
    } else {
        // A blank disc is counted at 2048 bytes a sector, whatever BlockSize holds. At that size
        // 512 sectors make 1.0 MB.
        const uint64_t block = info.DiscKind == 64 ? 2048 : info.BlockSize;
        pen.Text(pen.left, Format("Disc Size: %u Sectors; %.1f MB", info.SectorCount,
                                  double(sectors * block) / 1048576.0));
    }
    if (Dvd()) {
        std::string book = "Book Type: ";
        // The book type is the high half of the descriptor's first byte: 0xA1 gives 10, DVD+R. An
        // unlisted value leaves the label alone.
        switch ((physical >> 4) & 0xF) {
        case 0:
            book += "DVD-ROM";
            break;
        case 2:
            book += "DVD-R";
            break;
        case 3:
            book += "DVD-RW";
            break;
        case 9:
            book += "DVD+RW";
            break;
        case 10:
            book += "DVD+R";
            break;
        case 14:
            book += "DVD+R DL";
            break;
        default:
            break;
        }
        pen.Text(pen.c2, book);
    }
    pen.y += pen.step;

    std::string record = "Record Mode: ";
    switch (info.RecordMode) {
    case 0:
        record += "Unknown";
        break;
    case 1:
        record += "Disc-at-Once";
        break;
    case 2:
        record += "Track-at-Once";
        break;
    case 3:
        record += "Variable Packet";
        break;
    case 4:
        record += "Fixed Packet";
        break;
    case 5:
        record += "Session-at-Once";
        break;
    case 255:
        record += "Not Tested";
        break;
    default:
        break;
    }
    pen.Text(pen.left, record);
    pen.y += 2 * pen.cy;
    // The sections that follow take their red text and their over-limit lines from the flags set
    // here. Paginate runs every section, this one too, so the flags are in place before it
    // measures the verdicts.
    m_doc.EvaluateAlarms();
}

// Values and alarm flags share one index. On a CD, 0 to 6 are averages, 8 to 14 peaks and 16 to 22
// the 10Pk values, with 7 and 15 the totals and 23 the grade. On a DVD, 0 to 5 are averages, 7 to
// 12 peaks and 14 to 19 totals, with 6 the UNCR total and 13 the grade.
void SummaryReport::ErrorRateResults(Pen& pen) {
    const std::string title = Dvd() ? "PIPO Test Results: " : "CIRC Test Results: ";
    if (m_doc.TestOutcomes[kErrorTestStatus] == 0) {
        pen.Text(pen.left, title + "Not Performed");
        pen.y += 2 * pen.cy;
        return;
    }
    pen.Text(pen.left, title);
    const float* r = m_doc.ErrorRateResults;
    auto color = [&](int item) { return m_doc.ErrorAlarmFlags[item] ? kRed : kBlack; };
    auto grade = [&](int item) {
        // Grades 0 to 3 print as A to D, and 4 prints as F because the letter E is skipped.
        const int g = static_cast<int>(r[item]);
        return std::string("Grade   =  ") + (g == 4 ? 'F' : char('A' + g));
    };
    if (!Dvd()) {
        static const char* const names[7] = {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"};
        for (int k = 0; k < 7; ++k) {
            pen.y += pen.step;
            // One space less after the four-letter name keeps the equals signs roughly in line.
            const std::string pad = k == 0 ? " " : "  ";
            pen.Text(pen.c1, Format("Av %s%s= %.1f", names[k], pad.c_str(), r[k]), color(k));
            pen.Text(pen.c2, Format("Pk %s%s= %.f", names[k], pad.c_str(), r[8 + k]), color(8 + k));
            pen.Text(pen.c3, Format("10Pk %s = %.f", names[k], r[16 + k]), color(16 + k));
        }
        pen.y += pen.step;
        pen.Text(pen.c1, Format("Tot E22 = %.f", r[7]), color(7));
        pen.Text(pen.c2, Format("Tot E32 = %.f", r[15]), color(15));
        pen.y += pen.step;
        pen.Text(pen.c1, grade(23), color(23));
    } else {
        struct Row {
            // The bit of TestsRun that tells whether this row was measured.
            int bit;
            const char* av;
            const char* pk;
            const char* tot;
        };
        static const Row rows[6] = {
            {0, "Av PI Bytes = ", "Pk PI Bytes = ", "Tot PI Bytes = "},
            {1, "Av PI8  = ", "Pk PI8  = ", "Tot PI8 = "},
            {0, "Av PIF  = ", "Pk PIF  = ", "Tot PIF = "},
            {0, "Av PO Bytes  = ", "Pk PO Bytes  = ", "Tot PO Bytes = "},
            {1, "Av PO8  = ", "Pk PO8  = ", "Tot PO8 = "},
            {0, "Av POF  = ", "Pk POF  = ", "Tot POF = "},
        };
        for (int k = 0; k < 6; ++k) {
            pen.y += pen.step;
            // With TestsRun at 1, the PI Bytes row shows its numbers while the PI8 row shows NA.
            const bool ran = (m_doc.TestsRun >> rows[k].bit) & 1;
            auto value = [&](const char* label, const char* format, int item) {
                return std::string(label) + (ran ? Format(format, r[item]) : "NA");
            };
            pen.Text(pen.c1, value(rows[k].av, "%.1f", k), color(k));
            pen.Text(pen.c2, value(rows[k].pk, "%.f", 7 + k), color(7 + k));
            pen.Text(pen.c3, value(rows[k].tot, "%.f", 14 + k), color(14 + k));
        }
        pen.y += pen.step;
        pen.Text(pen.c3, Format("Tot UNCR = %.f", r[6]), color(6));
        pen.y += pen.step;
        pen.Text(pen.c1, grade(13), color(13));
    }
    pen.y += 2 * pen.cy;
}

// The results lie in groups of seven: minimum at k, average at 7 + k and maximum at 14 + k. The
// first four of each group are printed here.
void SummaryReport::AnalogResults(Pen& pen) {
    if (m_doc.TestOutcomes[kAnalogStatus] == 0) {
        pen.Text(pen.left, "Analog Test Results: Not Performed");
        pen.y += 2 * pen.cy;
        return;
    }
    pen.Text(pen.left, "Analog Test Results: ");
    const float* a = m_doc.AnalogResults;
    auto color = [&](int item) { return m_doc.AnalogAlarmFlags[item] ? kRed : kBlack; };
    // The table entries are the format strings themselves, so each must take exactly one
    // floating-point value; %% prints a percent sign.
    const char* const cd[4][3] = {
        {"Min. Ref = %.1f%%", "Ave. Ref = %.1f%%", "Max. Ref = %.1f%%"},
        {"Min. I11 = %.2f", "Ave. I11 = %.2f", "Max. I11 = %.2f"},
        {"Min. I3 = %.2f", "Ave. I3 = %.2f", "Max. I3 = %.2f"},
        {"Min. Beta = %.1f%%", "Ave. Beta = %.1f%%", "Max. Beta = %.1f%%"}};
    const char* const dvd[4][3] = {
        {"Min. Ref = %.1f%%", "Ave. Ref = %.1f%%", "Max. Ref = %.1f%%"},
        {"Min. Mod = %.2f", "Ave. Mod = %.2f", "Max. Mod = %.2f"},
        {"Min. Res = %.2f", "Ave. Res = %.2f", "Max. Res = %.2f"},
        {"Min. Beta = %.1f%%", "Ave. Beta = %.1f%%", "Max. Beta = %.1f%%"}};
    const auto& texts = Dvd() ? dvd : cd;
    for (int k = 0; k < 4; ++k) {
        pen.y += pen.step;
        pen.Text(pen.c1, Format(texts[k][0], a[k]), color(k));
        // Averages have no alarm colour; the minimum and maximum beside them do.
        pen.Text(pen.c2, Format(texts[k][1], a[7 + k]));
        pen.Text(pen.c3, Format(texts[k][2], a[14 + k]), color(14 + k));
    }
    pen.y += pen.step;
    pen.y += 2 * pen.cy;
}

void SummaryReport::ErrorRateVerdict(Pen& pen) {
    const uint32_t status = m_doc.TestOutcomes[kErrorTestStatus];
    if (status == 0) return;
    const std::string test = Dvd() ? "PIPO Test" : "CIRC Test";
    // Status 3 is a failure and 4 an abort, which is also headed FAILED. Any other value except 0
    // prints PASSED.
    if (status != 3 && status != 4) {
        pen.Text(pen.left, test + " *** PASSED ***");
        pen.y += 2 * pen.cy;
        return;
    }
    pen.Text(pen.left, test + " *** FAILED ***", kRed);
    pen.y += pen.cy;
    if (status == 4) {
        pen.Text(pen.c1, "Test was Aborted", kRed);
        pen.y += pen.cy;
    }
    // Pairs of alarm index and text, collected in printing order: the average, peak and third
    // value of one name stay together, although their indices lie far apart.
    std::vector<std::pair<int, std::string>> items;
    if (!Dvd()) {
        static const char* const names[7] = {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"};
        for (int k = 0; k < 7; ++k) {
            items.push_back({k, std::string("Av ") + names[k] + " Over Limit"});
            items.push_back({8 + k, std::string("Pk ") + names[k] + " Over Limit"});
            items.push_back({16 + k, std::string("10Pk ") + names[k] + " Over Limit"});
        }
        items.push_back({7, "Tot E22 Over Limit"});
        items.push_back({15, "Tot E32 Over Limit"});
        items.push_back({23, "Grade Over Limit"});
    } else {
        static const char* const names[6] = {"PI Bytes", "PI8", "PIF", "PO Bytes", "PO8", "POF"};
        for (int k = 0; k < 6; ++k) {
            items.push_back({k, std::string("Av ") + names[k] + " Over Limit"});
            items.push_back({7 + k, std::string("Pk ") + names[k] + " Over Limit"});
            items.push_back({14 + k, std::string("Tot ") + names[k] + " Over Limit"});
        }
        items.push_back({6, "Tot UNCR Over Limit"});
        items.push_back({13, "Grade Over Limit"});
    }
    // The grade line starts at the left margin, the others in the first column.
    const int gradeItem = Dvd() ? 13 : 23;
    for (const auto& [item, text] : items) {
        // Each raised alarm adds a line, so the height of this section depends on the flags.
        if (!m_doc.ErrorAlarmFlags[item]) continue;
        pen.Text(item == gradeItem ? pen.left : pen.c1, text, kRed);
        pen.y += pen.cy;
    }
    pen.y += pen.cy;
}

// Prints nothing and takes no height when the analog test was not run; AnalogResults has already
// said so.
void SummaryReport::AnalogVerdict(Pen& pen) {
    const uint32_t status = m_doc.TestOutcomes[kAnalogStatus];
    if (status == 0) return;
    const float* a = m_doc.AnalogResults;
    if (status == 3 || status == 4) {
        pen.Text(pen.left, "Analog Test *** FAILED ***", kRed);
        pen.y += pen.cy;
        if (status == 4) {
            pen.Text(pen.c1, "Test was Aborted", kRed);
            pen.y += pen.cy;
        }
        // Indices 0 to 3 are minima, 17 to 20 maxima of the groups of seven, so 17 is the Beta
        // maximum that belongs to the minimum at 3.
        const std::pair<int, const char*> items[] = {
            {0, "Min REF Under Limit"},
            {1, Dvd() ? "Min MOD Under Limit" : "Min I11 Under Limit"},
            {2, Dvd() ? "Min RES Under Limit" : "Min I3 Under Limit"},
            {3, "Min BETA Under Limit"},
            {17, "Max BETA Over Limit"},
            {18, "Max FE Over Limit"},
            {19, "Max TE Over Limit"},
            {20, "Max JITTER Over Limit"},
        };
        for (const auto& [item, text] : items) {
            if (!m_doc.AnalogAlarmFlags[item]) continue;
            pen.Text(pen.c1, text, kRed);
            pen.y += pen.cy;
        }
    } else {
        pen.Text(pen.left, "Analog Test *** PASSED ***");
    }
    // The width from minimum to maximum Beta may be up to 4, that is 2 to either side: -1.5 to 3.0
    // is 4.5 and warns. It is tested after a pass as well as after a failure.
    if (a[17] - a[3] > 4.0f) {
        pen.y += pen.cy;
        pen.Text(pen.c1, "Warning: Beta Variation Over \u00B12%", kRed);
    }
    pen.y += 2 * pen.cy;
}

void SummaryReport::DataVerification(Pen& pen) {
    const std::string label = "Data Verification Results: ";
    // Outcome 2 is a pass, 3 a failure and 4 an abort; an unlisted value prints the label without
    // a verdict.
    switch (m_doc.TestOutcomes[kVerifyStatus]) {
    case 0:
        pen.Text(pen.left, label + "Not Performed");
        break;
    case 2:
        pen.Text(pen.left, label + "*** PASSED ***");
        break;
    case 3:
        // The count of bad bytes is added when there is one, since a failure can be recorded with
        // a count of zero.
        pen.Text(pen.left,
                 m_doc.DiscInfo.VerifyByteErrors
                     ? Format("Data Verification Results: *** FAILED *** Number of Bad Bytes: %ld",
                              long(m_doc.DiscInfo.VerifyByteErrors))
                     : label + "*** FAILED ***",
                 kRed);
        break;
    case 4:
        pen.Text(pen.left, label + "*** ABORTED ***", kRed);
        break;
    default:
        pen.Text(pen.left, label);
        break;
    }
    pen.y += 2 * pen.cy;
}

// Lists the result of each check, then the overall verdict for the level tested. The level picks
// the wording; IsoCompliant decides the verdict.
void SummaryReport::Iso9660Format(Pen& pen) {
    const std::string title = "ISO9660 Format Results: ";
    if (m_doc.TestOutcomes[kIsoChecked] == 0) {
        pen.Text(pen.left, title + "Not Performed");
        pen.y += 2 * pen.cy;
        return;
    }
    pen.Text(pen.left, title);
    // The check's kinds found; a document loaded from a file has only its list, which ends at
    // its first empty record: a violation always names its sector, so one of kind 0 is told
    // apart from the end.
    auto found = [&](uint32_t kind) {
        // Kinds from 32 up have no bit in the mask, and shifting that far would be undefined, so
        // they are looked up in the list alone.
        if (kind < 32 && (m_doc.IsoKindsFound >> kind & 1) != 0) return true;
        for (const IsoError& e : m_doc.IsoErrorList) {
            if (e.Sector == 0 && e.BytePosition == 0 && e.Kind == 0) break;
            if (e.Kind == kind) return true;
        }
        return false;
    };
    pen.y += pen.cy;
    pen.Text(pen.c1, m_doc.IsoLevel1 ? "Tested to Level 1 Specs" : "Tested to Level 2 Specs");
    struct Check {
        uint32_t kind;
        const char* ok;
        const char* violation;
    };
    // The rows print in table order, not by kind, so kind 3 comes last. A null ok text marks a
    // check that is mentioned when it is violated and otherwise left out.
    static const Check checks[] = {
        {0, "System Identifiers OK", "System Identifier Illegal Character - 8.4.5"},
        {1, "Volume Identifiers OK", "Volume Identifier Illegal Character - 8.4.6"},
        {4, "Directory Identifiers OK", "Directory Identifier Illegal Character - 7.5.1"},
        {5, "Directory Identifier Length OK", "Directory Identifier Illegal Length - 7.5.1"},
        {6, "Directory Hierarchy OK", "Illegal Directory Hierarchy Depth - 6.8.2.1"},
        {7, "File Identifiers OK", "Illegal File Identifier - 7.5.1"},
        {8, "File Identifier Length OK", "Illegal File Identifier Length - 7.5.1"},
        {11, "Directory Record Order OK", "Illegal Order of Directory Records - 9.3"},
        {13, "Location of L Path Table OK", "Location of L Path Table Wrong - 8.4.14"},
        {14, "Location of M Path Table OK", "Location of M Path Table Wrong - 8.4.16"},
        {15, nullptr, "Illegal Character Justification - 7.4.5"},
        {3, "Path Length OK", "Path Length Too Long - 6.8.2.1"},
    };
    for (const Check& c : checks) {
        const bool violated = found(c.kind);
        // Skipped before y moves, so the missing line leaves no gap.
        if (!violated && !c.ok) continue;
        pen.y += pen.cy;
        pen.Text(pen.c1, violated ? c.violation : c.ok);
    }
    pen.y += pen.cy;
    if (m_doc.IsoLevel1)
        pen.Text(pen.c1, m_doc.IsoCompliant ? "Disc Meets Level1 Specs"
                                            : "Disc Does Not Meet Level1 Specs");
    else
        pen.Text(pen.c1, m_doc.IsoCompliant ? "Disc Meets Level 2 Specs"
                                            : "Disc Does Not Meet Level 2 Specs");
    pen.y += 2 * pen.cy;
}

// Takes one line more when the test was run, as the value stands below the heading.
void SummaryReport::Postgap(Pen& pen) {
    if (m_doc.TestOutcomes[kPostgapMeasured] == 0) {
        pen.Text(pen.left, "Postgap Test Results: Not Performed");
    } else {
        pen.Text(pen.left, "Postgap Test Results: ");
        pen.y += pen.cy;
        const int32_t sectors = m_doc.DiscInfo.PostgapSectors;
        // 150 sectors are two seconds of a CD: 150 passes and 149 fails.
        pen.Text(pen.c1,
                 Format("Postgap = %d Sectors; ", sectors) + (sectors >= 150 ? "PASS" : "FAIL"));
    }
    pen.y += 2 * pen.cy;
}

void SummaryReport::SubcodeSkew(Pen& pen) {
    if (m_doc.TestOutcomes[kSkewMeasured] == 0) {
        pen.Text(pen.left, "Subcode Skew Test Results: Not Performed");
    } else {
        pen.Text(pen.left, "Subcode Skew Test Results: ");
        pen.y += pen.cy;
        const int32_t skew = m_doc.DiscInfo.SkewSectors;
        // Both limits are included: a skew of -7 or 7 passes and 8 fails.
        const bool pass = skew >= -7 && skew <= 7;
        pen.Text(pen.c1, Format("Skew = %d Sectors;", skew) + (pass ? "PASS" : "FAIL"));
    }
    pen.y += 2 * pen.cy;
}

// Printed even when the signature is empty, so this part has a constant height.
void SummaryReport::Signature(Pen& pen) {
    pen.Text(pen.left, "Varnet Signature: " + m_doc.DiscSignature);
    pen.y += 2 * pen.cy;
}

} // namespace rvk::charts
