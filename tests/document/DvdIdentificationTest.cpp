// The DVDs of the generated disc set identified by a DVD document, against their facts: the
// sector counts are isoinfo's volume sizes, the rest was written by the set's script. A CD
// document reads the same discs as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "CDVDDoc.h"
#include "CRVKDevice.h"
#include "DiscFacts.h"
#include "DiscInfoBlock.h"
#include "DiscProgramFixture.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;

namespace {

class DvdIdentificationTest : public DiscProgramFixture {
protected:
    void TearDown() override {
        if (dvd) dvd->OnCloseDocument();
        dvd = nullptr;
        TimerDocument = doc;
        theApp.CurrentDocument = doc;
        DiscProgramFixture::TearDown();
    }
    // Puts the disc into the analyzer and waits until the emulator has spun it up.
    void Insert(const std::string& name) {
        const std::string path = std::string(RVK_TEST_DISCS_DIR) + "/" + name + ".disc";
        ASSERT_EQ(emulator->Ctl({"disc", "D", "swap", path}).rfind("error", 0), std::string::npos);
        for (int i = 0; i < 100 && emulator->Ctl({"disc", "D", "show"}).find("state=ready") ==
                                       std::string::npos;
             ++i)
            fw::WaitAndPumpMessages(20);
        ASSERT_NE(emulator->Ctl({"disc", "D", "show"}).find("state=ready"), std::string::npos);
        // The drive's unit attention, taken by the poll as a real program takes it.
        fw::WaitAndPumpMessages(600);
    }
    CDVDDoc* dvd = nullptr;
};

TEST_F(DvdIdentificationTest, EveryDvdOfTheSetAsItsFactsSay) {
    const auto facts = discfacts::Load(std::string(RVK_TEST_DISCS_DIR) + "/dvds.facts");
    ASSERT_GE(facts.size(), 11u);
    setenv("RVK_TIME_SCALE", "50", 1); // the emulator's spin-up of each disc
    StartWith("disc name=CD\ntrack mode1 length=3000\n", false);
    unsetenv("RVK_TIME_SCALE");
    for (const auto& [name, f] : facts) {
        SCOPED_TRACE(name);
        Insert(name);
        const bool blank = f.at("blank") == "yes";
        // A CD document: the CD steps, as ever.
        if (dvd) {
            dvd->OnCloseDocument();
            dvd = nullptr;
            TimerDocument = doc;
            theApp.CurrentDocument = doc;
        }
        MediaMode = kMediaCd;
        doc->ReadDiscInfo();
        EXPECT_EQ(MediaMode, kMediaCd);
        if (!blank) EXPECT_EQ(doc->TestState, kStateTocUnreadable);
        EXPECT_LT(doc->DiscInfo.DiscType, 16);

        dvd = new CDVDDoc();
        dvd->ReadDiscInfo();
        EXPECT_EQ(MediaMode, kMediaDvd);
        EXPECT_EQ(dvd->TestState, kStateReady);
        const DiscInfoBlock& d = dvd->DiscInfo;
        EXPECT_EQ(d.DiscType, std::stoi(f.at("profile")));
        const uint8_t layerByte = dvd->DvdPhysicalFormat[6];
        EXPECT_EQ((layerByte >> 5 & 3) + 1, std::stoi(f.at("layers")));
        const std::string path = f.at("path");
        if (path != "none") EXPECT_EQ(bool(layerByte & 0x10), path == "opposite");
        EXPECT_EQ(d.SectorCount, std::stoul(f.at("sectors")));
        EXPECT_EQ(dvd->Layer0End, std::stoul(f.at("layer0-end")));
        EXPECT_EQ(dvd->SessionTable[0].DvdEnd, std::stoul(f.at("sectors")));
        EXPECT_EQ(d.FileSystem, std::stoi(f.at("filesystem")));
        EXPECT_EQ(d.DiscKind == kDiscKindBlank, blank);
        if (!blank) {
            EXPECT_EQ(dvd->DiscId, f.at("volume"));
            EXPECT_EQ(d.BlockSize, 2048);
        }
        std::string media = f.at("media-id");
        for (char& c : media)
            if (c == '_') c = ' ';
        // A DVD-ROM has no media id to read.
        EXPECT_EQ(std::string(d.MediaId), media == "none" ? "" : media);
        EXPECT_EQ(dvd->DvdCopyright[4], std::stoi(f.at("css")));
        std::string regions;
        for (int r = 0; r < 8; ++r)
            if (dvd->DvdCopyright[4] && !(dvd->DvdCopyright[5] & (1 << r)))
                regions += char('1' + r);
        EXPECT_EQ(regions.empty() ? "none" : regions, f.at("regions"));
    }
}

// The disc read leaves the drive at the DVD speed of the settings, kept at most 16X (index 4);
// a CD document at the CD speed.
TEST_F(DvdIdentificationTest, TheReadSetsTheDvdSpeed) {
    setenv("RVK_TIME_SCALE", "50", 1);
    StartWith("disc name=CD\ntrack mode1 length=3000\n", false);
    unsetenv("RVK_TIME_SCALE");
    Insert("id-dvd-rom");
    const struct {
        int cdSpeed, dvdSpeed;
        const char* shown; // the emulator's speed after the read
        int kept;          // DVDSpeed after it
    } cases[] = {{5, 2, "speed=8X", 2},
                 {0, 1, "speed=5X", 1},
                 {1, 5, "speed=16X", 4},
                 {5, 3, "speed=12X", 3}};
    dvd = new CDVDDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dvdSpeed);
        Frame()->CDSpeed = c.cdSpeed;
        Frame()->DVDSpeed = c.dvdSpeed;
        dvd->ReadDiscInfo();
        ASSERT_EQ(dvd->TestState, kStateReady);
        EXPECT_NE(emulator->Ctl({"disc", "D", "show"}).find(c.shown), std::string::npos)
            << emulator->Ctl({"disc", "D", "show"});
        EXPECT_EQ(Frame()->DVDSpeed, c.kept);
        EXPECT_EQ(dvd->DiscInfo.ReadSpeed, uint32_t(c.dvdSpeed));
    }
}

} // namespace
