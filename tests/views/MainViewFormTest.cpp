/*
 * Checks how disc facts become the texts of the main view's form, with no window, drive or
 * emulator. Most UpdateDiscInfo tests start from the same facts, change the few that matter and
 * compare the form's texts, while the remaining tests call the text functions directly with codes
 * and counts. The form is passed in and updated in place, so what it held before the call matters:
 * some texts are cleared and others survive. UpdateDiscInfo's result has three states: true for a
 * range in minutes, seconds and frames, false for one in sectors, and nullopt without a disc.
 */
#include "MainViewForm.h"

#include <gtest/gtest.h>

#include "DiscCodes.h"

using namespace rvk::views;

namespace {

// A pressed CD-R with a Mode 1 ISO 9660 data track, as the emulator's data disc reads.
DiscInfoFacts DataDisc() {
    DiscInfoFacts f;
    f.DiscPresent = true;
    f.DiscType = kDiscTypeCdR;
    f.CapacityMinutes = 74;
    f.DiscKind = kDiscKindData;
    // The format cases below read 0x10 as Mode 1 and 0x20 as Mode 2.
    f.DataMode = 0x10;
    f.FileSystem = kFileSystemIso9660;
    f.RecordMode = kRecordDiscAtOnce;
    f.TrackCount = 1;
    f.Sessions = 1;
    f.BlockSize = 2048;
    f.UpcEan = "0123456789012";
    f.DiscId = "Lot 7";
    f.MediaId = "97m26s66f";
    // The range is shown as a time only while both of these are 1 and the disc kind allows it.
    f.MediaMode = 1;
    f.MsfDisplay = 1;
    // At 75 sectors a second, 150 is two seconds, 00:02:00, and 333000 is 4440 seconds, 74:00:00.
    f.StartAt = 150;
    f.StopAt = 333000;
    return f;
}

TEST(UpdateDiscInfo, FillsEveryFieldOfADisc) {
    MainViewForm form;
    EXPECT_EQ(UpdateDiscInfo(DataDisc(), form), true);
    // The whole form is compared, so a field not set here, such as Skew or PostGap, must still
    // hold its default.
    MainViewForm expected;
    expected.DiscType = "CD-R 74";
    expected.Sessions = "01";
    expected.Tracks = "01";
    expected.Format = "Data - ISO9660";
    expected.DiscId = "Lot 7";
    expected.BlockSize = "2048";
    expected.UpcEan = "0123456789012";
    expected.MediaId = "97m26s66f";
    expected.RecordMode = "Disc-at-Once";
    expected.StartAt = "00:02:00";
    expected.StopAt = "74:00:00";
    EXPECT_EQ(form, expected);
}

TEST(UpdateDiscInfo, EmptiesEveryFieldWithoutADiscAndLeavesTheRadios) {
    MainViewForm form;
    UpdateDiscInfo(DataDisc(), form);
    // The other facts stay filled in, so DiscPresent alone must empty the form.
    DiscInfoFacts none = DataDisc();
    none.DiscPresent = false;
    EXPECT_EQ(UpdateDiscInfo(none, form), std::nullopt);
    EXPECT_EQ(form, MainViewForm{});
}

TEST(UpdateDiscInfo, KeepsTextsItHasNoValueFor) {
    MainViewForm form;
    form.DiscType = "DVD";
    form.RecordMode = "Fixed Packet";
    form.DiscId = "Z6 Trk6";
    DiscInfoFacts f = DataDisc();
    // Neither code has a text, so the earlier one stays instead of being blanked.
    f.DiscType = 7;
    f.RecordMode = 6;
    // With this set, the disc id already in the form wins over the "Lot 7" in the facts.
    f.CalibrationDisc = 1;
    UpdateDiscInfo(f, form);
    EXPECT_EQ(form.DiscType, "DVD");
    EXPECT_EQ(form.RecordMode, "Fixed Packet");
    EXPECT_EQ(form.DiscId, "Z6 Trk6");
}

TEST(UpdateDiscInfo, TwoDigitCountsAndMeasuredGaps) {
    DiscInfoFacts f = DataDisc();
    f.TrackCount = 23;
    f.Sessions = 3;
    f.SkewMeasured = true;
    f.SkewSectors = -2;
    f.PostgapMeasured = true;
    f.PostgapSectors = 150;
    MainViewForm form;
    UpdateDiscInfo(f, form);
    EXPECT_EQ(form.Tracks, "23");
    EXPECT_EQ(form.Sessions, "03");
    EXPECT_EQ(form.Skew, "-2");
    EXPECT_EQ(form.PostGap, "150");
    // The values -2 and 150 remain in the facts and the form still shows them, so this second pass
    // proves that the flags alone clear both texts.
    f.SkewMeasured = f.PostgapMeasured = false;
    UpdateDiscInfo(f, form);
    EXPECT_EQ(form.Skew, "");
    EXPECT_EQ(form.PostGap, "");
}

TEST(UpdateDiscInfo, MediaIdKeepsAtMost47Characters) {
    DiscInfoFacts f = DataDisc();
    f.MediaId = std::string(60, 'M');
    MainViewForm form;
    UpdateDiscInfo(f, form);
    EXPECT_EQ(form.MediaId, std::string(47, 'M'));
}

TEST(UpdateDiscInfo, RangeAsSectorsUnlessAnMsfCd) {
    struct Case {
        uint8_t mediaMode, msfDisplay, discKind;
        bool msf;
    };
    // The first case meets every condition; each later one breaks a single condition: the display
    // flag, the media mode, then the disc kind. Data is not what fails the third, since the
    // full-disc test above gets a time range for it.
    for (const Case& c : {Case{1, 1, kDiscKindAudio, true}, Case{1, 0, kDiscKindAudio, false},
                          Case{2, 1, kDiscKindData, false}, Case{1, 1, kDiscKindBlank, false}}) {
        DiscInfoFacts f = DataDisc();
        f.MediaMode = c.mediaMode;
        f.MsfDisplay = c.msfDisplay;
        f.DiscKind = c.discKind;
        MainViewForm form;
        EXPECT_EQ(UpdateDiscInfo(f, form), c.msf);
        EXPECT_EQ(form.StartAt, c.msf ? "00:02:00" : "150");
        EXPECT_EQ(form.StopAt, c.msf ? "74:00:00" : "333000");
    }
}

struct FormatCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    uint8_t discKind, dataMode, fileSystem;
    bool safeDisc;
    const char* text;
};

class FormatField : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatField, NamesTheDiscKind) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatText(c.discKind, c.dataMode, c.fileSystem, c.safeDisc), c.text);
}

// A named file system replaces the mode text, except DVD video, which keeps it. SafeDisc is
// appended to data formats but not to audio. Mixed Mode ignores the file system passed with it,
// and an unknown kind gives an empty text even with a valid mode and file system.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FormatField,
    testing::Values(
        FormatCase{"Audio", kDiscKindAudio, 0, 0, false, "Audio"},
        FormatCase{"AudioSessions", kDiscKindAudioSessions, 0, 0, false, "Audio"},
        FormatCase{"Mode1", kDiscKindData, 0x10, 0, false, "Mode 1 Data"},
        FormatCase{"Mode2", kDiscKindData, 0x20, 0, false, "Mode 2 Data"},
        FormatCase{"NoMode", kDiscKindData, 0, 0, false, ""},
        FormatCase{"DvdVideoKeepsMode", kDiscKindData, 0x10, kFileSystemDvdVideo, false,
                   "Mode 1 Data"},
        FormatCase{"Joliet", kDiscKindData, 0x10, kFileSystemJoliet, false, "Data - Joliet"},
        FormatCase{"Iso", kDiscKindDataSessions, 0x20, kFileSystemIso9660, false, "Data - ISO9660"},
        FormatCase{"Hfs", kDiscKindData, 0x10, kFileSystemHfs, false, "Data - HFS"},
        FormatCase{"JolietHfs", kDiscKindData, 0x10, kFileSystemJolietHfs, false,
                   "Data - JOLIET+HFS"},
        FormatCase{"IsoHfs", kDiscKindData, 0x10, kFileSystemIsoHfs, false, "Data - ISO9660+HFS"},
        FormatCase{"RockRidge", kDiscKindData, 0x10, kFileSystemRockRidge, false,
                   "Data - RockRidge"},
        FormatCase{"SafeDisc", kDiscKindData, 0x10, kFileSystemIso9660, true,
                   "Data - ISO9660 - SafeDisc"},
        FormatCase{"SafeDiscMode2", kDiscKindData, 0x20, 0, true, "Mode 2 Data - SafeDisc"},
        FormatCase{"AudioNeverSafeDisc", kDiscKindAudio, 0, 0, true, "Audio"},
        FormatCase{"MixedMode", kDiscKindMixedMode, 0x10, kFileSystemIso9660, false, "Mixed Mode"},
        FormatCase{"MultiSession", kDiscKindMultiSession, 0, 0, false, "Multi-Session"},
        FormatCase{"Enhanced", kDiscKindCdEnhanced, 0x20, 0, false, "CD Enhanced"},
        FormatCase{"Blank", kDiscKindBlank, 0, kFileSystemBlank, false, "Blank"},
        FormatCase{"Unknown", 0, 0x10, kFileSystemIso9660, false, ""}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The capacity is appended for CD-R and CD-RW only; the 74 passed with the other types does not
// show.
TEST(DiscInfoTexts, DiscTypes) {
    EXPECT_EQ(DiscTypeText(kDiscTypeCdDa, 74), "CD-DA");
    EXPECT_EQ(DiscTypeText(kDiscTypeCdRom, 74), "CD-ROM");
    EXPECT_EQ(DiscTypeText(kDiscTypeCdRomXa, 74), "CD-ROM XA");
    EXPECT_EQ(DiscTypeText(kDiscTypeCdI, 74), "CD-I");
    EXPECT_EQ(DiscTypeText(kDiscTypeCdR, 80), "CD-R 80");
    EXPECT_EQ(DiscTypeText(kDiscTypeCdRw, 74), "CD-RW 74");
    EXPECT_EQ(DiscTypeText(kDiscTypeDvd, 0), "DVD");
    EXPECT_EQ(DiscTypeText(0, 74), std::nullopt);
}

TEST(DiscInfoTexts, RecordModes) {
    EXPECT_EQ(RecordModeText(kRecordUnknown), "Unknown");
    EXPECT_EQ(RecordModeText(kRecordDiscAtOnce), "Disc-at-Once");
    EXPECT_EQ(RecordModeText(kRecordTrackAtOnce), "Track-at-Once");
    EXPECT_EQ(RecordModeText(kRecordVariablePacket), "Variable Packet");
    EXPECT_EQ(RecordModeText(kRecordFixedPacket), "Fixed Packet");
    EXPECT_EQ(RecordModeText(kRecordSessionAtOnce), "Session-at-Once");
    EXPECT_EQ(RecordModeText(kRecordNotTested), "Not Tested");
    // An unknown code gives nullopt, not an empty text, which lets a caller tell "keep the old
    // text" from "clear it".
    EXPECT_EQ(RecordModeText(6), std::nullopt);
}

// The first argument selects the outcome and the second is the error count. The count shows in
// states 1 and 3, but a zero count in state 3 reads FAIL; states 0, 2 and 4 ignore the 12.
TEST(DiscInfoTexts, VerifyErrors) {
    EXPECT_EQ(VerifyErrorsText(0, 12), "");
    EXPECT_EQ(VerifyErrorsText(1, 12), "12");
    EXPECT_EQ(VerifyErrorsText(2, 12), "PASS");
    EXPECT_EQ(VerifyErrorsText(3, 0), "FAIL");
    EXPECT_EQ(VerifyErrorsText(3, 12), "12");
    EXPECT_EQ(VerifyErrorsText(4, 12), "ABORTED");
}

} // namespace
