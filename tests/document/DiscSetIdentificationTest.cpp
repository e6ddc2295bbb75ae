// The generated disc set identified end to end. Track layout, volume identifier, Joliet,
// boot record, HFS and marker facts come from the facts list, which was taken from the images
// by isoinfo and from the layout rules independently of the program; the classification
// expected of each disc is written out here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DiscFacts.h"
#include "DiscInfoBlock.h"
#include "FuzzSeeds.h"
#include "StartupFixture.h"

namespace {

using Facts = discfacts::Facts;

// Maps each disc's name to its facts, which stay text until a check converts them. at() throws on
// an absent fact, so those a disc may lack are first asked for with count().
std::map<std::string, Facts> ReadFacts() {
    return discfacts::Load(std::string(RVK_TEST_DISCS_DIR) + "/discs.facts");
}

// Empty text gives no parts, and a separator at the end adds no empty last part; two separators in
// a row do give an empty part between them. "1:audio:0:300" split at ':' gives four parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Audio discs have 0 as their file system. An empty mediaId means that no maker may be reported,
// since the string is compared for every disc.
struct Expected {
    uint8_t type, kind, fileSystem, recordMode;
    const char* mediaId; // the maker of the ATIP's lead-in, for recordables
};

// What each disc must be classified as.
const std::map<std::string, Expected> kExpected = {
    {"id-audio-cdtext", {kDiscTypeCdDa, kDiscKindAudio, 0, kRecordUnknown, ""}},
    {"id-audio-cdtext2", {kDiscTypeCdDa, kDiscKindAudio, 0, kRecordUnknown, ""}},
    {"id-iso-plain", {kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-iso-joliet", {kDiscTypeCdRom, kDiscKindData, kFileSystemJoliet, kRecordDiscAtOnce, ""}},
    {"id-iso-rockridge",
     {kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-iso-boot", {kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-iso-hfs", {kDiscTypeCdRom, kDiscKindData, kFileSystemIsoHfs, kRecordDiscAtOnce, ""}},
    {"id-xa", {kDiscTypeCdRomXa, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-xa-mmc", {kDiscTypeCdRomXa, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-mixed", {kDiscTypeCdRom, kDiscKindMixedMode, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-mixed-negative",
     {kDiscTypeCdR, kDiscKindMixedMode, kFileSystemIso9660, kRecordDiscAtOnce, "Taiyo Yuden"}},
    {"id-enhanced",
     {kDiscTypeCdRomXa, kDiscKindCdEnhanced, kFileSystemIso9660, kRecordSessionAtOnce, ""}},
    {"id-audio-2sessions",
     {kDiscTypeCdR, kDiscKindAudioSessions, 0, kRecordSessionAtOnce, "Taiyo Yuden"}},
    {"id-data-2sessions",
     {kDiscTypeCdR, kDiscKindDataSessions, kFileSystemIso9660, kRecordTrackAtOnce, "Kodak"}},
    {"id-open",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordSessionAtOnce, "Taiyo Yuden"}},
    {"id-atip-taiyo",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, "Taiyo Yuden"}},
    {"id-atip-harmonic",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, "Harmonic Hall"}},
    {"id-atip-kodak",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, "Kodak"}},
    {"id-atip-unknown",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, "UNREADABLE"}},
    {"id-atip-rw", {kDiscTypeCdRw, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, "FUJI"}},
    {"id-blank-cdr",
     {kDiscTypeCdR, kDiscKindBlank, kFileSystemBlank, kRecordUnknown, "Taiyo Yuden"}},
    {"id-blank-cdrw",
     {kDiscTypeCdRw, kDiscKindBlank, kFileSystemBlank, kRecordUnknown, "Taiyo Yuden"}},
    {"id-rec-tao",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordTrackAtOnce, "Taiyo Yuden"}},
    {"id-rec-packet",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordFixedPacket, "Taiyo Yuden"}},
    {"id-rec-packet-variable",
     {kDiscTypeCdR, kDiscKindData, kFileSystemIso9660, kRecordVariablePacket, "Taiyo Yuden"}},
    {"id-safedisc1", {kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-safedisc2", {kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, ""}},
    {"id-bad-point", {kDiscTypeCdDa, kDiscKindAudio, 0, kRecordUnknown, ""}},
    {"id-cdtext-large", {kDiscTypeCdDa, kDiscKindAudio, 0, kRecordUnknown, ""}},
};

class DiscSetIdentificationTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        // The bench text names its disc without a path, so this directory must be in the
        // environment before Start runs. The last argument makes it replace a value that is
        // already set.
        setenv("RVK_EMULATOR_DISCS", RVK_TEST_DISCS_DIR, 1);
    }
    void TearDown() override {
        StartupFixture::TearDown();
        unsetenv("RVK_EMULATOR_DISCS");
    }
    // Starts a program of its own for the disc and reads it directly instead of waiting for the
    // disc poll. Returns null when the start fails or leaves no current document, so callers must
    // check before use. Vendor and product are padded to the 8 and 16 characters of the INQUIRY
    // fields.
    CRVKDoc* Identify(const std::string& disc) {
        const std::string bench =
            "adapter 0 id=7 max-targets=8\n"
            "drive 0:0 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" "
            "letter=D disc=" +
            disc + "\n";
        if (!Start(bench)) return nullptr;
        CRVKDoc* doc = theApp.CurrentDocument;
        if (doc) doc->ReadDiscInfo();
        return doc;
    }
};

// A failed EXPECT lets the loop go on to the next disc, while a failed ASSERT ends the whole test
// and leaves the remaining discs unchecked.
TEST_F(DiscSetIdentificationTest, EveryDiscAsItsFactsSay) {
    const auto all = ReadFacts();
    ASSERT_GE(all.size(), kExpected.size());
    for (const auto& [name, want] : kExpected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(all.count(name));
        const Facts& f = all.at(name);
        CRVKDoc* doc = Identify(name);
        ASSERT_NE(doc, nullptr);
        const DiscInfoBlock& d = doc->DiscInfo;
        // The text after << is evaluated only when the comparison fails, so the first entry is
        // never taken from an empty list.
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        EXPECT_EQ(doc->TestState, 1u);
        EXPECT_EQ(d.DiscType, want.type);
        EXPECT_EQ(d.DiscKind, want.kind);
        EXPECT_EQ(d.FileSystem, want.fileSystem);
        EXPECT_EQ(d.RecordMode, want.recordMode);
        EXPECT_STREQ(d.MediaId, want.mediaId);

        // Sessions and the open session.
        const int sessions = std::stoi(f.at("sessions"));
        EXPECT_EQ(d.SessionCount, sessions);
        const bool open = f.count("open") && f.at("open") == "yes";
        // An open disc must show 2 here whatever number the facts give, while SessionCount above
        // follows the facts.
        EXPECT_EQ(d.Sessions, open ? 2 : sessions);
        EXPECT_EQ(d.SessionIncomplete, open ? 1 : 0);

        // Tracks and lead-outs, in the row of their session; a point byte that is no track
        // number leaves its entry empty.
        std::vector<uint32_t> leadOuts;
        if (f.at("leadouts") != "none")
            for (const std::string& l : Split(f.at("leadouts"), ','))
                leadOuts.push_back(uint32_t(std::stoul(l)));
        // The facts count sectors from 0, the table holds absolute addresses that are 150 frames
        // (two seconds of 75) higher: a lead-out at 1000 must be stored as 1150. Entry 100 lies
        // just past the highest track number, 99.
        for (size_t s = 0; s < leadOuts.size(); ++s)
            EXPECT_EQ(doc->TrackTable[s][100].Start, leadOuts[s] + 150) << "session " << s + 1;
        const bool badPoint2 = f.count("point2") && f.at("point2") != "none";
        if (f.at("tracks") != "none") {
            for (const std::string& t : Split(f.at("tracks"), ',')) {
                const auto parts = Split(t, ':');
                const int n = std::stoi(parts[0]);
                const uint32_t start = uint32_t(std::stoul(parts[2]));
                const uint32_t length = uint32_t(std::stoul(parts[3]));
                size_t row = 0;
                // Finds the session by address: with lead-outs at 1000 and 15000, a track starting
                // at 12400 lies past the first and belongs to row 1. The first condition stops at
                // the last row, and keeps row 0 when there are no lead-outs.
                while (row + 1 < leadOuts.size() && start >= leadOuts[row])
                    ++row;
                const TrackEntry& e = doc->TrackTable[row][n];
                if (badPoint2 && n == 2) {
                    EXPECT_EQ(e.Start, 0u);
                    continue;
                }
                EXPECT_EQ(e.Start, start + 150) << "track " << n;
                // Track 1 ends where track 2 begins. With track 2's entry empty its length cannot
                // be held to the facts, so only its start and control are compared.
                if (!(badPoint2 && n == 1)) {
                    EXPECT_EQ(e.Length, length) << "track " << n;
                }
                // Bit 2 of the control field marks a data track, so it must be set for anything
                // but "audio".
                EXPECT_EQ((e.Control & 4) != 0, parts[1] != "audio") << "track " << n;
            }
        }

        // What isoinfo read from the image.
        const std::string volume = f.at("volume");
        if (volume != "none") {
            EXPECT_EQ(doc->DiscId, volume);
        }
        EXPECT_EQ(d.Bootable, f.at("boot") == "yes" ? 1 : 0);
        const std::string descriptor = f.at("descriptor");
        if (descriptor != "none") {
            EXPECT_EQ(doc->TrackTable[0][0].DataMode, descriptor == "24" ? 0x20 : 0x10);
        }
        const bool marker = f.at("marker") != "none";
        EXPECT_EQ(doc->SafeDiscFound, marker ? 1u : 0u);
        if (marker) {
            EXPECT_EQ(doc->StartAt, 12500u);
        }
        if (f.count("mcn") && f.at("mcn") != "none") {
            EXPECT_STREQ(d.UpcEan, f.at("mcn").c_str());
        }
        if (f.count("atip") && f.at("atip") != "none") {
            // Takes the number after the slash. A 79 there must be reported as 80 minutes, while
            // 74, for example, must come through unchanged.
            const int last = std::stoi(Split(f.at("atip"), '/')[1]);
            EXPECT_EQ(d.CapacityMinutes, last == 79 ? 80 : last);
        }
        // The next disc needs a fresh start. The last round sets up once more too, which the test
        // framework's own TearDown then undoes.
        TearDown();
        SetUp();
    }
}

// Each disc as read, stored by the program's save: the files are the fuzz target's seeds.
TEST_F(DiscSetIdentificationTest, EveryDiscReadStoresATestFileThatReadsBack) {
    for (const auto& entry : kExpected) {
        const std::string& name = entry.first;
        SCOPED_TRACE(name);
        CRVKDoc* doc = Identify(name);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->TestState, 1u);
        StoreFuzzSeed(*doc, name);
        // Checked after the store, so a message box from either reading or saving fails the disc.
        EXPECT_EQ(boxes.Count(), 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(DiscSetIdentificationTest, CdTextInOneAndTwoBlocks) {
    CRVKDoc* doc = Identify("id-audio-cdtext");
    ASSERT_NE(doc, nullptr);
    // Entry 0 holds the text of the whole disc and entry n that of track n.
    EXPECT_EQ(doc->CdTextTitle[0], "Bench Album");
    EXPECT_EQ(doc->CdTextTitle[2], "Second Wind");
    EXPECT_EQ(doc->CdTextPerformer[2], "Guest Player");
    EXPECT_EQ(doc->CdTextSongwriter[2], "D. Writer");
    EXPECT_EQ(doc->CdTextComposer[3], "G. Composer");
    EXPECT_EQ(doc->CdTextArranger[1], "C. Arranger");
    EXPECT_EQ(doc->CdTextGenre[0], "Jazz");
    TearDown();
    SetUp();

    // The second language never mixes into the first.
    doc = Identify("id-audio-cdtext2");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->CdTextTitle[0], "Two Tongues");
    EXPECT_EQ(doc->CdTextTitle[1], "Morning");
    EXPECT_EQ(doc->CdTextTitle[2], "Evening");
    EXPECT_EQ(doc->CdTextGenre[0], "Classical");
    TearDown();
    SetUp();

    // 256 packs, more than the 4096 bytes asked for: the texts that came are kept.
    doc = Identify("id-cdtext-large");
    ASSERT_NE(doc, nullptr);
    // A pack is 18 bytes, so 256 of them make 4608. After the four header bytes, 4096 bytes have
    // room for 227 whole packs, so the check asks only that track 1 has a title, not that every
    // text is there.
    EXPECT_FALSE(doc->CdTextTitle[1].empty());
}

} // namespace
