// The DVD views' form as plain values: the disc texts, the layers, track path, copy protection
// and regions, the fields emptied without a disc by each view, and the boxes the fill asks.
#include "DvdViewForm.h"

#include <gtest/gtest.h>

#include "DiscCodes.h"

using namespace rvk::views;

namespace {

// A two-layer DVD-ROM on the opposite path, CSS, for region 2 only.
DvdDiscFacts VideoDisc() {
    DvdDiscFacts f;
    f.Disc.DiscPresent = true;
    f.Disc.DiscType = 16;
    f.Disc.DiscKind = kDiscKindData;
    f.Disc.FileSystem = 16;
    f.Disc.RecordMode = kRecordDiscAtOnce;
    f.Disc.TrackCount = 1;
    f.Disc.Sessions = 1;
    f.Disc.DiscId = "Lot 7";
    f.Disc.MediaId = "CMC MAG. AM3";
    f.Disc.StartAt = 0;
    f.Disc.StopAt = 4000000;
    f.LayerByte = 0x31; // two layers, opposite path
    f.CopyProtectionType = 1;
    f.RegionByte = 0xFD;
    return f;
}

} // namespace

TEST(DvdViewForm, FillsEveryFieldOfADisc) {
    MainViewForm form;
    DvdViewForm dvd;
    const DvdBoxStates boxes = UpdateDvdDiscInfo(VideoDisc(), false, form, dvd);
    EXPECT_EQ(form.DiscType, "DVD-ROM");
    EXPECT_EQ(form.Sessions, "01");
    EXPECT_EQ(form.Tracks, "01");
    EXPECT_EQ(form.Format, "Video");
    EXPECT_EQ(form.DiscId, "Lot 7");
    EXPECT_EQ(form.MediaId, "CMC MAG. AM3");
    EXPECT_EQ(form.RecordMode, "Disc-at-Once");
    // Sector numbers, never MSF.
    EXPECT_EQ(form.StartAt, "0");
    EXPECT_EQ(form.StopAt, "4000000");
    EXPECT_EQ(dvd, (DvdViewForm{"2", "OTP", "CSS", "2", ""}));
    EXPECT_EQ(boxes, (DvdBoxStates{true, true, false}));
}

TEST(DvdViewForm, TextsByTheirCodes) {
    const struct {
        uint8_t type;
        const char* text;
    } types[] = {{16, "DVD-ROM"}, {17, "DVD-R"}, {19, "DVD-RW"},   {20, "DVD-RW"}, {21, "DVD-R DL"},
                 {26, "DVD+RW"},  {27, "DVD+R"}, {43, "DVD+R DL"}, {18, "DVD"},    {0, "DVD"}};
    for (const auto& t : types)
        EXPECT_EQ(DvdDiscTypeText(t.type), t.text) << int(t.type);
    EXPECT_EQ(DvdFormatText(16, true), "Video");
    EXPECT_EQ(DvdFormatText(64, false), "Blank");
    EXPECT_EQ(DvdFormatText(8, false), "Data");
    EXPECT_EQ(DvdFormatText(8, true), "Data - SafeDisc");
    EXPECT_EQ(RegionText(0xFD), "2");
    EXPECT_EQ(RegionText(0x00), "12345678");
    EXPECT_EQ(RegionText(0xFF), "");
    EXPECT_EQ(CopyProtectText(0), "None");
    EXPECT_EQ(CopyProtectText(2), "CPRM");
    EXPECT_EQ(CopyProtectText(3), std::nullopt);
}

TEST(DvdViewForm, LayersAndTrackPath) {
    const struct {
        uint8_t layerByte;
        const char* layers;
        const char* path;
    } cases[] = {{0x01, "1", ""}, {0x11, "1", ""}, {0x21, "2", "PTP"}, {0x31, "2", "OTP"}};
    for (const auto& c : cases) {
        DvdDiscFacts f = VideoDisc();
        f.LayerByte = c.layerByte;
        MainViewForm form;
        DvdViewForm dvd;
        UpdateDvdDiscInfo(f, false, form, dvd);
        EXPECT_EQ(dvd.Layers, c.layers) << int(c.layerByte);
        EXPECT_EQ(dvd.TrackPath, c.path) << int(c.layerByte);
    }
}

TEST(DvdViewForm, AnUnknownCopyProtectionKeepsItsText) {
    DvdDiscFacts f = VideoDisc();
    f.CopyProtectionType = 7;
    MainViewForm form;
    DvdViewForm dvd;
    dvd.CopyProtect = "CSS";
    UpdateDvdDiscInfo(f, false, form, dvd);
    EXPECT_EQ(dvd.CopyProtect, "CSS");
}

TEST(DvdViewForm, WithoutADiscEachViewEmptiesItsFields) {
    for (const bool analog : {false, true}) {
        MainViewForm form;
        DvdViewForm dvd;
        UpdateDvdDiscInfo(VideoDisc(), analog, form, dvd);
        form.VerifyErrors = "PASS";
        form.MediaId = "MID";
        DvdDiscFacts none;
        const DvdBoxStates boxes = UpdateDvdDiscInfo(none, analog, form, dvd);
        EXPECT_EQ(boxes, DvdBoxStates{}) << analog;
        EXPECT_EQ(form.DiscType, "") << analog;
        EXPECT_EQ(form.Format, "") << analog;
        EXPECT_EQ(form.StartAt, "") << analog;
        EXPECT_EQ(dvd.Region, "") << analog;
        // The main view empties thirteen fields; the analog view keeps MID code, layers and
        // the verify result.
        EXPECT_EQ(form.MediaId, analog ? "MID" : "") << analog;
        EXPECT_EQ(dvd.Layers, analog ? "2" : "") << analog;
        EXPECT_EQ(form.VerifyErrors, analog ? "PASS" : "") << analog;
        // Neither view writes the track path or the copy protection then.
        EXPECT_EQ(dvd.TrackPath, "OTP") << analog;
    }
}

TEST(DvdViewForm, ABlankDiscAsksForTheBlankTestOnly) {
    DvdDiscFacts f = VideoDisc();
    f.Disc.DiscKind = kDiscKindBlank;
    f.Disc.FileSystem = 64;
    MainViewForm form;
    DvdViewForm dvd;
    EXPECT_EQ(UpdateDvdDiscInfo(f, false, form, dvd), (DvdBoxStates{true, false, true}));
    // The analog view leaves "F/T" as it is.
    EXPECT_EQ(UpdateDvdDiscInfo(f, true, form, dvd), (DvdBoxStates{true, false, std::nullopt}));
    EXPECT_EQ(form.Format, "Blank");
}
