/*
 * Turns the facts read from a DVD into the texts of the two forms and the states wanted for the
 * boxes. UpdateDvdDiscInfo does the filling, and the small functions before it each translate one
 * code. No widget is touched: the caller owns both forms and applies the returned states itself.
 */
#include "DvdViewForm.h"

#include <cstdio>

#include "DiscCodes.h"
#include "DiscTypeName.h"

namespace rvk::views {

namespace {

// The format must take one unsigned long. A failed snprintf gives an empty string.
std::string Printed(const char* format, unsigned long value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, value);
    return std::string(text, size_t(n > 0 ? n : 0));
}

constexpr size_t kMaxMediaIdChars = 47;

} // namespace

std::string DvdDiscTypeText(uint8_t discType) {
    return rvk::disc::DvdProfileName(discType).value_or("DVD");
}

std::string DvdFormatText(uint8_t fileSystem, bool safeDisc) {
    // The file system decides first, so the SafeDisc mark shows only on data discs.
    if (fileSystem == 16) return "Video";
    if (fileSystem == 64) return "Blank";
    return safeDisc ? "Data - SafeDisc" : "Data";
}

std::string RegionText(uint8_t regionByte) {
    std::string regions;
    // Bit r-1 stands for region r and counts when clear: 0xFE gives "1", 0x00 gives "12345678" and
    // 0xFF an empty text.
    for (int r = 1; r <= 8; ++r)
        if (!(regionByte & (1 << (r - 1)))) regions += char('0' + r);
    return regions;
}

std::optional<std::string> CopyProtectText(uint8_t type) {
    switch (type) {
    case 0:
        return "None";
    case 1:
        return "CSS";
    case 2:
        return "CPRM";
    default:
        return std::nullopt;
    }
}

DvdBoxStates UpdateDvdDiscInfo(const DvdDiscFacts& facts, bool analogView, MainViewForm& form,
                               DvdViewForm& dvd) {
    const DiscInfoFacts& d = facts.Disc;
    DvdBoxStates boxes;
    // The default states are returned here: Start and Stop off, the other boxes untouched.
    if (!d.DiscPresent) {
        form.RecordMode = form.DiscType = form.Sessions = form.Tracks = {};
        form.StartAt = form.StopAt = form.UpcEan = form.Format = form.DiscId = {};
        dvd.Region = dvd.DiscIdText = {};
        if (!analogView) form.MediaId = dvd.Layers = form.VerifyErrors = {};
        return boxes;
    }
    // The precision pads to two digits, so 7 tracks show as "07".
    form.Tracks = Printed("%.2lu", unsigned(d.TrackCount));
    form.Sessions = Printed("%.2lu", unsigned(d.Sessions));
    form.UpcEan = d.UpcEan;
    // During calibration DiscId holds the label the test passes write, which this fill must not
    // overwrite.
    if (d.CalibrationDisc == 0) form.DiscId = d.DiscId;
    form.Format.clear();
    dvd.Region.clear();
    form.VerifyErrors = VerifyErrorsText(d.VerifyStatus, d.VerifyByteErrors);
    form.DiscType = DvdDiscTypeText(d.DiscType);
    form.Format = DvdFormatText(d.FileSystem, facts.SafeDisc);
    if (auto text = RecordModeText(d.RecordMode)) form.RecordMode = *text;
    if (!analogView) form.MediaId = d.MediaId.substr(0, kMaxMediaIdChars);
    // For 0x30, bits 5-6 give 1 and so two layers, and bit 4 makes the path "OTP". For 0x00 there
    // is one layer and no path text.
    const unsigned layers = ((facts.LayerByte >> 5) & 3) + 1;
    dvd.Layers = Printed("%lu", layers);
    // A type without a text leaves the field as it was.
    if (auto text = CopyProtectText(facts.CopyProtectionType)) dvd.CopyProtect = *text;
    dvd.Region = RegionText(facts.RegionByte);
    dvd.TrackPath = layers == 1 ? "" : (facts.LayerByte & 0x10) ? "OTP" : "PTP";
    form.StartAt = Printed("%lu", d.StartAt);
    form.StopAt = Printed("%lu", d.StopAt);
    boxes.StartStopEnabled = true;
    const bool blank = d.DiscKind == kDiscKindBlank;
    // Sum and blank tests exclude each other: a blank disc enables only the blank box, a recorded
    // one only the Sum boxes.
    boxes.SumEnabled = !blank;
    if (!analogView) boxes.BlankTestEnabled = blank;
    return boxes;
}

} // namespace rvk::views
