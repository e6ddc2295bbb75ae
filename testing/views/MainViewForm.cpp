/*
 * Builds the texts of a main view's disc fields from a set of disc facts. Small formatters turn
 * each code or number into text, and UpdateDiscInfo writes their results into the form, or resets
 * the form when no disc is present. A formatter that returns nullopt makes the caller leave the
 * field's previous text alone, whereas an empty string blanks it. UpdateAnalogDiscInfo runs the
 * same update and then puts back the fields that the analog view keeps.
 */
#include "MainViewForm.h"

#include <cstdio>

#include "DiscCodes.h"
#include "RangeField.h"

namespace rvk::views {
namespace {

constexpr size_t kMaxMediaIdChars = 47;

std::string Printed(const char* format, long value) {
    char text[32];
    // snprintf returns the length it needed, not the length it stored, so a format must yield at
    // most 31 characters here; a negative result becomes an empty string.
    const int n = snprintf(text, sizeof text, format, value);
    return std::string(text, size_t(n > 0 ? n : 0));
}

// An unmeasured value gives an empty field, which keeps it distinct from a measured 0, shown as
// "0".
std::string Measured(bool measured, int32_t sectors) {
    return measured ? Printed("%ld", sectors) : std::string();
}

} // namespace

std::string FormatText(uint8_t discKind, uint8_t dataMode, uint8_t fileSystem, bool safeDisc) {
    switch (discKind) {
    case kDiscKindAudio:
    case kDiscKindAudioSessions:
        return "Audio";
    case kDiscKindData:
    case kDiscKindDataSessions: {
        std::string text;
        // The later assignment wins: with both bits set (0x30) the text is "Mode 2 Data", and a
        // recognised file system below replaces either one.
        if (dataMode & 0x10) text = "Mode 1 Data";
        if (dataMode & 0x20) text = "Mode 2 Data";
        switch (fileSystem) {
        case kFileSystemJoliet:
            text = "Data - Joliet";
            break;
        case kFileSystemIso9660:
            text = "Data - ISO9660";
            break;
        case kFileSystemHfs:
            text = "Data - HFS";
            break;
        case kFileSystemJolietHfs:
            text = "Data - JOLIET+HFS";
            break;
        case kFileSystemIsoHfs:
            text = "Data - ISO9660+HFS";
            break;
        case kFileSystemRockRidge:
            text = "Data - RockRidge";
            break;
        default:
            break;
        }
        if (safeDisc) text += " - SafeDisc";
        return text;
    }
    case kDiscKindMixedMode:
        return "Mixed Mode";
    case kDiscKindMultiSession:
        return "Multi-Session";
    case kDiscKindCdEnhanced:
        return "CD Enhanced";
    case kDiscKindBlank:
        return "Blank";
    default:
        return {};
    }
}

std::optional<std::string> DiscTypeText(uint8_t discType, int capacityMinutes) {
    switch (discType) {
    case kDiscTypeCdDa:
        return "CD-DA";
    case kDiscTypeCdRom:
        return "CD-ROM";
    case kDiscTypeCdRomXa:
        return "CD-ROM XA";
    case kDiscTypeCdI:
        return "CD-I";
    case kDiscTypeCdR:
        return Printed("CD-R %ld", capacityMinutes);
    case kDiscTypeCdRw:
        return Printed("CD-RW %ld", capacityMinutes);
    case kDiscTypeDvd:
        return "DVD";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> RecordModeText(uint8_t recordMode) {
    switch (recordMode) {
    case kRecordUnknown:
        return "Unknown";
    case kRecordDiscAtOnce:
        return "Disc-at-Once";
    case kRecordTrackAtOnce:
        return "Track-at-Once";
    case kRecordVariablePacket:
        return "Variable Packet";
    case kRecordFixedPacket:
        return "Fixed Packet";
    case kRecordSessionAtOnce:
        return "Session-at-Once";
    case kRecordNotTested:
        return "Not Tested";
    default:
        return std::nullopt;
    }
}

std::string VerifyErrorsText(uint8_t verifyStatus, int32_t byteErrors) {
    switch (verifyStatus) {
    case 0:
        return {};
    case 2:
        return "PASS";
    case 3:
        // A failure without counted byte errors would otherwise read "0", so it shows the word; 12
        // errors show "12".
        return byteErrors == 0 ? "FAIL" : Printed("%ld", byteErrors);
    case 4:
        return "ABORTED";
    default:
        return Printed("%ld", byteErrors);
    }
}

std::optional<bool> UpdateDiscInfo(const DiscInfoFacts& facts, MainViewForm& form) {
    if (!facts.DiscPresent) {
        form = MainViewForm{};
        return std::nullopt;
    }
    // The precision pads to two digits: 5 gives "05", while 100 stays "100".
    form.Tracks = Printed("%.2ld", facts.TrackCount);
    form.Sessions = Printed("%.2ld", facts.Sessions);
    form.BlockSize = Printed("%ld", facts.BlockSize);
    form.UpcEan = facts.UpcEan;
    // For a calibration disc the field is not written, so it keeps what the form already held.
    if (facts.CalibrationDisc == 0) form.DiscId = facts.DiscId;
    form.Format = FormatText(facts.DiscKind, facts.DataMode, facts.FileSystem, facts.SafeDisc);
    form.Skew = Measured(facts.SkewMeasured, facts.SkewSectors);
    form.PostGap = Measured(facts.PostgapMeasured, facts.PostgapSectors);
    form.VerifyErrors = VerifyErrorsText(facts.VerifyStatus, facts.VerifyByteErrors);
    if (auto text = DiscTypeText(facts.DiscType, facts.CapacityMinutes)) form.DiscType = *text;
    if (auto text = RecordModeText(facts.RecordMode)) form.RecordMode = *text;
    form.MediaId = facts.MediaId.substr(0, kMaxMediaIdChars);
    // Decided once so that both range fields share one notation, which is also the return value.
    const bool msf = RangeFieldsAsMsf(facts.MediaMode, facts.MsfDisplay, facts.DiscKind);
    form.StartAt = RangeFieldText(facts.StartAt, msf);
    form.StopAt = RangeFieldText(facts.StopAt, msf);
    return msf;
}

std::optional<bool> UpdateAnalogDiscInfo(const DiscInfoFacts& facts, MainViewForm& form) {
    // Saved beforehand because UpdateDiscInfo overwrites both fields, or clears the whole form
    // without a disc.
    MainViewForm kept;
    kept.MediaId = form.MediaId;
    kept.VerifyErrors = form.VerifyErrors;
    const std::optional<bool> msf = UpdateDiscInfo(facts, form);
    form.MediaId = kept.MediaId;
    // The media ID is restored in either case, but with a disc present the newly formatted verify
    // result stands.
    if (!facts.DiscPresent) form.VerifyErrors = kept.VerifyErrors;
    return msf;
}

} // namespace rvk::views
