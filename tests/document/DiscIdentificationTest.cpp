// Identifying the emulator's discs the way the main test view does when a disc is loaded:
// one table over the discs, then the ATIP makers, the reference-disc ranges, the busy state
// and the faults a drive can cause.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CommandIds.h"
#include "CueImage.h"
#include "DialogDriver.h"
#include "DiscFixtures.h"
#include "DiscInfoBlock.h"
#include "MediaMode.h"
#include "StartupFixture.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CView.h"
#include "framework/MessagePump.h"
#include "framework/WaitCursor.h"

namespace {

std::string Bench(const std::string& disc, const std::string& revision = "2.40") {
    return "adapter 0 id=7 max-targets=8\n"
           "drive 0:0 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" "
           "revision=" +
           revision + " letter=D disc=" + disc + "\n";
}

class DiscIdentificationTest : public StartupFixture {
protected:
    CRVKDoc* Open(const std::string& bench, std::vector<std::string> args = {}) {
        if (!Start(bench, std::move(args))) return nullptr;
        return theApp.CurrentDocument;
    }
    CRVKDoc* Identify(const std::string& disc, std::vector<std::string> args = {}) {
        CRVKDoc* doc = Open(Bench(disc), std::move(args));
        if (doc) doc->ReadDiscInfo();
        return doc;
    }
};

struct DiscCase {
    const char* disc;
    uint8_t type, kind, fileSystem, recordMode, sessions, incomplete;
    uint32_t sectors;
    const char* discId;
    const char* upc;
    const char* mediaId;
    uint32_t start, stop;
};

TEST_F(DiscIdentificationTest, EmulatorDiscs) {
    // Record modes come from the write-mode check, which is on by default.
    const DiscCase cases[] = {
        {"demo", kDiscTypeCdRom, kDiscKindMixedMode, kFileSystemIso9660, kRecordDiscAtOnce, 1, 0,
         82927, "RVK_DEMO", "0724384960123", "", 150, 83077},
        {"audio", kDiscTypeCdDa, kDiscKindAudio, 0, kRecordUnknown, 1, 0, 5700, "", "4006381333931",
         "", 150, 5850},
        {"data", kDiscTypeCdRom, kDiscKindData, kFileSystemIso9660, kRecordDiscAtOnce, 1, 0, 3000,
         "DATA_TEST", "", "", 150, 3150},
        {"mixed", kDiscTypeCdRom, kDiscKindMixedMode, kFileSystemIso9660, kRecordDiscAtOnce, 1, 0,
         4650, "MIXED_TEST", "", "", 150, 4800},
        {"enhanced", kDiscTypeCdRomXa, kDiscKindCdEnhanced, kFileSystemIso9660,
         kRecordSessionAtOnce, 2, 0, 19275, "ENHANCED_TEST", "", "", 150, 19425},
        {"multisession-tao", kDiscTypeCdR, kDiscKindDataSessions, kFileSystemIso9660,
         kRecordTrackAtOnce, 2, 0, 14025, "MULTI_TAO", "", "Taiyo Yuden", 150, 14175},
        // Blank: no table of contents, the capacity from the ATIP.
        {"blank-cdr", kDiscTypeCdR, kDiscKindBlank, kFileSystemBlank, kRecordUnknown, 0, 0, 360000,
         "", "", "Taiyo Yuden", 150, 360000},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.disc);
        CRVKDoc* doc = Identify(c.disc);
        ASSERT_NE(doc, nullptr);
        const DiscInfoBlock& d = doc->DiscInfo;
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        EXPECT_EQ(doc->TestState, 1u);
        EXPECT_EQ(d.DiscPresent, 1);
        EXPECT_EQ(d.DiscType, c.type);
        EXPECT_EQ(d.DiscKind, c.kind);
        EXPECT_EQ(d.FileSystem, c.fileSystem);
        EXPECT_EQ(d.RecordMode, c.recordMode);
        EXPECT_EQ(d.Sessions, c.sessions);
        EXPECT_EQ(d.SessionIncomplete, c.incomplete);
        EXPECT_EQ(d.SectorCount, c.sectors);
        EXPECT_EQ(doc->DiscId, c.discId);
        EXPECT_STREQ(d.UpcEan, c.upc);
        EXPECT_STREQ(d.MediaId, c.mediaId);
        EXPECT_EQ(doc->StartAt, c.start);
        EXPECT_EQ(doc->StopAt, c.stop);
        TearDown();
        SetUp();
    }
}

TEST_F(DiscIdentificationTest, TracksSessionsAndCdText) {
    CRVKDoc* doc = Identify("demo");
    ASSERT_NE(doc, nullptr);
    const DiscInfoBlock& d = doc->DiscInfo;
    EXPECT_EQ(d.FirstTrack, 1);
    EXPECT_EQ(d.LastTrack, 4);
    EXPECT_EQ(d.TrackCount, 4);
    EXPECT_EQ(d.DataTracks, 1);
    EXPECT_EQ(d.AudioTracks, 3);
    EXPECT_EQ(d.BlockSize, 2048);
    EXPECT_EQ(doc->TrackTable[0][0].DataMode, 0x10);
    EXPECT_EQ(doc->TrackTable[0][1].Start, 150u);
    EXPECT_EQ(doc->TrackTable[0][1].Control & 4, 4);
    EXPECT_EQ(doc->TrackTable[0][2].Control & 4, 0);
    // Each track runs to the next start, the last to the lead-out in entry 100.
    for (int t = 1; t <= 4; ++t) {
        const uint32_t next =
            t == 4 ? doc->TrackTable[0][100].Start : doc->TrackTable[0][t + 1].Start;
        EXPECT_EQ(doc->TrackTable[0][t].Start + doc->TrackTable[0][t].Length, next) << t;
    }
    EXPECT_EQ(doc->SessionTable[0].FirstTrack, 1);
    EXPECT_EQ(doc->SessionTable[0].LastTrack, 4);
    EXPECT_EQ(doc->SessionTable[0].Start, 150u);
    EXPECT_EQ(doc->CdTextTitle[0], "Emulated Demo");
    EXPECT_EQ(doc->CdTextSongwriter[0], "R. V. Kay");
    EXPECT_EQ(doc->CdTextTitle[3], "Middle C Above");
    EXPECT_EQ(doc->CdTextComposer[4], "A. Scale");
    EXPECT_EQ(doc->CdTextGenre[0], "Pop Music");
    TearDown();
    SetUp();

    // Two sessions: the second session's tracks in row 1, its lead-out there too.
    doc = Identify("enhanced");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->SessionTable[1].FirstTrack, 3);
    EXPECT_EQ(doc->TrackTable[1][3].Session, 2);
    EXPECT_EQ(doc->TrackTable[1][3].Control & 4, 4);
    EXPECT_GT(doc->TrackTable[1][100].Start, doc->TrackTable[0][100].Start);
    EXPECT_EQ(doc->TrackTable[0][0].DataMode, 0x20); // the descriptor of a Mode 2 XA track
    TearDown();
    SetUp();

    // A title that ends inside the pack that began with the one before it.
    doc = Identify("audio");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->CdTextTitle[2], "Octave");
    EXPECT_EQ(doc->CdTextTitle[3], "Low E");
    EXPECT_EQ(doc->DiscInfo.BlockSize, 2352);
}

TEST_F(DiscIdentificationTest, TrackStartsAgreeWithCdInfo) {
    if (std::system("command -v cd-info >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cd-info";
    const std::string cue = cueimage::WriteImage(Dir());
    const auto expected = cueimage::ReadWithCdInfo(cue);
    ASSERT_EQ(expected.size(), 3u);
    CRVKDoc* doc = Identify(cue);
    ASSERT_NE(doc, nullptr);
    std::map<int, cueimage::TrackStart> read;
    for (int t = doc->DiscInfo.FirstTrack; t <= doc->DiscInfo.LastTrack; ++t)
        read[t] = {int(doc->TrackTable[0][t].Start) - 150,
                   (doc->TrackTable[0][t].Control & 4) != 0};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(doc->DiscInfo.DiscKind, kDiscKindMixedMode);
}

TEST_F(DiscIdentificationTest, AtipMakers) {
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    struct Case {
        uint8_t m, s, f;
        const char* maker;
        bool found;
    };
    const Case cases[] = {
        {97, 24, 5, "Taiyo Yuden", true},   // the frame rounds down to 00
        {97, 29, 0, "Harmonic Hall", true}, // the first of two rows with this time
        {97, 27, 49, "Kodak", true},        {96, 43, 20, "Prodisc", true},
        {97, 1, 0, "UNREADABLE", false},
    };
    for (const Case& c : cases) {
        uint8_t* atip = doc->AtipBuffer->m_pData;
        atip[8] = c.m, atip[9] = c.s, atip[10] = c.f;
        EXPECT_EQ(doc->LookupAtipManufacturer(), c.found) << c.maker;
        EXPECT_STREQ(doc->DiscInfo.MediaId, c.maker);
    }
    // The last possible lead-out: 79 minutes is an 80-minute disc; bit 6 of byte 6 a CD-RW.
    uint8_t* atip = doc->AtipBuffer->m_pData;
    atip[1] = 26, atip[6] = 0x40, atip[12] = 79;
    doc->DiscInfo.DiscKind = kDiscKindData;
    doc->ClassifyDisc();
    EXPECT_EQ(doc->DiscInfo.DiscType, kDiscTypeCdRw);
    EXPECT_EQ(doc->DiscInfo.CapacityMinutes, 80);
    atip[6] = 0, atip[12] = 74;
    doc->ClassifyDisc();
    EXPECT_EQ(doc->DiscInfo.DiscType, kDiscTypeCdR);
    EXPECT_EQ(doc->DiscInfo.CapacityMinutes, 74);
}

TEST_F(DiscIdentificationTest, ReferenceDiscRanges) {
    CRVKDoc* doc = Open(Bench("demo"), {"/C"});
    ASSERT_NE(doc, nullptr);
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {150, 83077},   {45000, 54000},   {126000, 135000}, {166500, 175500},
        {40500, 49000}, {175000, 217375}, {150, 83077}};
    for (int disc = 0; disc <= 6; ++disc) {
        theApp.CommandLine.CalibrationDisc = disc;
        doc->ReadDiscInfo();
        EXPECT_EQ(doc->StartAt, ranges[disc].first) << disc;
        EXPECT_EQ(doc->StopAt, ranges[disc].second) << disc;
    }
}

TEST_F(DiscIdentificationTest, ErrorRateViewInFrontUnlessAnalogOnly) {
    // CD test selection: 0 none, 1 "Analog", 2 "Analog Only".
    const std::pair<int, const char*> cases[] = {
        {0, "CRVKMainView"}, {1, "CRVKMainView"}, {2, "CAnalogView"}};
    for (const auto& [tests, front] : cases) {
        SCOPED_TRACE(tests);
        CRVKDoc* doc = Open(Bench("data"));
        ASSERT_NE(doc, nullptr);
        CMainFrame* frame = theApp.m_pMainWnd;
        frame->OnCmdMsg(ID_SHOW_ANALOG);
        auto active = [&] {
            rvk::framework::CMDIChildWnd* child = frame->MDIGetActive();
            rvk::framework::CView* view = child ? child->GetActiveView() : nullptr;
            return std::string(view ? view->GetRuntimeClass()->m_lpszClassName : "");
        };
        ASSERT_EQ(active(), "CAnalogView");
        // The analog selections stand only with the analog module.
        theApp.ModulePresent = true;
        frame->CDTests = tests;
        doc->ReadDiscInfo();
        EXPECT_EQ(active(), front);
        theApp.ModulePresent = false;
        TearDown();
        SetUp();
    }
}

TEST_F(DiscIdentificationTest, DiscInformationAskedWhenTheOptionIsOn) {
    WriteProfile("RVK", std::string("[OPTIONS]\nEnterUser=1\n[DRIVE]\nRVKSerialNo=") +
                            kAnalyzerSerial + "\n");
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    DialogDriver driver;
    uint32_t stateWhileAsked = 0;
    Qt::CursorShape pointer = Qt::BlankCursor;
    auto shown = driver.WhenShown("CDiscInfo", [&](QDialog& d) {
        stateWhileAsked = doc->TestState;
        if (const QCursor* c = QApplication::overrideCursor()) pointer = c->shape();
        d.accept();
    });
    doc->ReadDiscInfo();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(stateWhileAsked, 0x4000u);
    // The hourglass of the read, but the normal pointer over the dialog.
    EXPECT_EQ(pointer, Qt::ArrowCursor);
    EXPECT_EQ(doc->TestState, 1u);
}

TEST_F(DiscIdentificationTest, BusyForTheWholeReadThroughItsWaits) {
    // A drive whose revision begins with T makes the read wait 5.5 s, handling messages.
    rvk::sync::Clock::Instance().SetScale(20);
    CRVKDoc* doc = Open(Bench("data", "T1.0"));
    ASSERT_NE(doc, nullptr);
    CRVKMainView view;
    theApp.MainTestView = &view;
    doc->m_pDevice->m_state = 1;
    // The speed is set last, slowly: the disc poll runs meanwhile and finds the drive busy.
    doc->m_pDevice->m_shortTimeout = 60000;
    ASSERT_EQ(
        emulator->Ctl({"fault", "D", "delay", "1500", "count=1000", "opcode=0x15"}).rfind("ok", 0),
        0u);
    uint32_t seenDoc = 0, seenDrive = 0;
    bool hourglass = false;
    QTimer::singleShot(50, [&] {
        seenDoc = doc->TestState;
        seenDrive = doc->m_pDevice->m_state;
        hourglass = rvk::framework::CWaitCursor::IsShown();
    });
    doc->ReadDiscInfo();
    theApp.MainTestView = nullptr;
    EXPECT_EQ(seenDoc, 0x4000u);
    EXPECT_EQ(seenDrive, 0x4000u);
    EXPECT_TRUE(hourglass);
    EXPECT_FALSE(rvk::framework::CWaitCursor::IsShown());
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
    EXPECT_EQ(view.MsfDisplay, 0);
}

TEST_F(DiscIdentificationTest, DiscPulledOrSwappedDuringTheWaitEndsAsNoDisc) {
    // The drive's wait after a "T" revision; the next poll must find the disc new.
    const std::vector<std::vector<std::string>> changes = {{"disc", "D", "remove"},
                                                           {"disc", "D", "swap", "audio"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change[2]);
        rvk::sync::Clock::Instance().SetScale(5);
        CRVKDoc* doc = Open(Bench("data", "T1.0"));
        ASSERT_NE(doc, nullptr);
        doc->m_pDevice->m_state = 2; // as the poll leaves a new disc
        QTimer::singleShot(20, [&] { emulator->Ctl(change); });
        doc->ReadDiscInfo();
        EXPECT_EQ(doc->TestState, 0u);
        EXPECT_EQ(doc->m_pDevice->m_state, 0u);
        EXPECT_EQ(doc->DiscInfo.DiscPresent, 0);
        EXPECT_EQ(doc->StopAt, 0u);
        EXPECT_EQ(NewDiscPosted, 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(DiscIdentificationTest, UnreadableTocStaysUnreadableUntilTheDiscGoes) {
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    doc->ReadDiscInfo();
    ASSERT_EQ(doc->StopAt, 3150u);
    CRVKDevice* device = doc->m_pDevice;
    device->m_state = 2;
    NewDiscPosted = 1;
    emulator->Ctl({"fault", "D", "sense", "key=3", "asc=0x11", "opcode=0x43"});
    doc->ReadDiscInfo();
    EXPECT_EQ(boxes.Count(), 1u); // the drive's sense
    EXPECT_EQ(doc->TestState, 8u);
    EXPECT_EQ(doc->StartAt, 0u);
    EXPECT_EQ(doc->StopAt, 0u);
    EXPECT_EQ(doc->DiscInfo.DiscPresent, 0);
    // The polls need a main test view.
    CRVKMainView view;
    theApp.MainTestView = &view;
    struct Unset {
        ~Unset() { theApp.MainTestView = nullptr; }
    } unset;
    for (int poll = 0; poll < 3; ++poll) {
        CRVKDoc::TimerProc(doc->DiscPollTimer);
        EXPECT_EQ(device->m_state, 8u) << poll;
        EXPECT_EQ(doc->TestState, 8u) << poll;
    }
    emulator->Ctl({"disc", "D", "remove"});
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(doc->TestState, 0u);
}

TEST_F(DiscIdentificationTest, StalledRawReadsEndTheReadAsUnreadable) {
    // Every raw read of the file-system, record-mode and root-directory probes faulted: the
    // read ends at the first, the window handling its messages all the while.
    const std::vector<std::vector<std::string>> faults = {
        {"hang"},
        {"no-event"},
        {"targstat", "8"},
        {"sense", "key=2", "asc=0x04", "ascq=0x01"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault[0]);
        rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
        // Fast enough for two 120 s time-outs a case, slow enough that a loaded machine still
        // answers the ready wait and the commands that are not faulted in time.
        clock.SetScale(100);
        CRVKDoc* doc = Open(Bench("data"));
        ASSERT_NE(doc, nullptr);
        std::vector<std::string> command = {"fault", "D"};
        command.insert(command.end(), fault.begin(), fault.end());
        command.insert(command.end(), {"count=100000", "opcode=0xA8"});
        ASSERT_EQ(emulator->Ctl(command).rfind("ok", 0), 0u);
        int ticksWhileReading = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (doc->TestState == 0x4000) ++ticksWhileReading;
        });
        ticker.start(5);
        doc->m_pDevice->m_state = 2;
        // The ordinary 1 s time-out would be 10 ms of real time here: too short for a loaded
        // machine to answer the commands that are not faulted.
        doc->m_pDevice->m_shortTimeout = 60000;
        const uint64_t started = clock.Milliseconds();
        doc->ReadDiscInfo();
        const uint64_t took = clock.Milliseconds() - started;
        ticker.stop();
        // One stalled read and the rest of the sequence: well within ten minutes.
        EXPECT_LT(took, 600000u);
        EXPECT_GE(ticksWhileReading, 3);
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        EXPECT_EQ(doc->TestState, 8u);
        EXPECT_EQ(doc->m_pDevice->m_state, 8u);
        EXPECT_EQ(doc->DiscInfo.DiscPresent, 0);
        EXPECT_EQ(doc->StopAt, 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(DiscIdentificationTest, UnreadableTocIsNeverParsed) {
    CRVKDoc* doc = Identify("unreadable-toc");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(boxes.Count(), 1u); // the drive's sense
    EXPECT_EQ(doc->TestState, 8u);
    // Not a one-track audio disc: nothing was taken from the zeroed buffer.
    EXPECT_EQ(doc->DiscInfo.DiscKind, 0);
    EXPECT_EQ(doc->DiscInfo.TrackCount, 0);
    EXPECT_EQ(doc->TrackTable[0][0].Start, 0u);
}

using discbytes::Toc;

TEST_F(DiscIdentificationTest, DriveDataStaysWithinTheTables) {
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    auto load = [&](const std::vector<uint8_t>& toc) {
        for (auto& row : doc->TrackTable)
            for (TrackEntry& e : row)
                e = TrackEntry{};
        doc->DiscInfo.Clear();
        std::memset(doc->TocBuffer->m_pData, 0, 1203);
        std::memcpy(doc->TocBuffer->m_pData, toc.data(), std::min<size_t>(toc.size(), 1203));
        doc->ParseToc(1);
    };
    // Non-BCD bytes: 0xA5 reads as 105 and 0xFF as 165; neither lands in the table, and
    // nothing lands in entry 0, which holds the data mode.
    load(Toc(0x01, 0x03, {0x01, 0xA5, 0xFF}));
    EXPECT_EQ(doc->TrackTable[0][1].Start, (0 * 60 + 2) * 75u);
    EXPECT_EQ(doc->TrackTable[0][0].Start, 0u);
    EXPECT_EQ(doc->DiscInfo.AudioTracks + doc->DiscInfo.DataTracks, 1);
    // 99 tracks: tracks 1 to 99, the lead-out in entry 100.
    std::vector<uint8_t> points;
    for (int t = 1; t <= 99; ++t)
        points.push_back(uint8_t((t / 10) << 4 | (t % 10)));
    load(Toc(0x01, 0x99, points));
    EXPECT_EQ(doc->DiscInfo.TrackCount, 99);
    EXPECT_EQ(doc->TrackTable[0][100].Start, 99 * 60 * 75u);
    EXPECT_EQ(doc->TrackTable[0][99].Start, (98 * 60 + 2) * 75u);
    EXPECT_EQ(doc->TrackTable[0][99].Length, 99 * 60 * 75u - (98 * 60 + 2) * 75u);
    // A header that claims more entries than the buffer holds: the walk stops at its end.
    std::vector<uint8_t> claims = Toc(0x01, 0x99, {0x01, 0x02});
    claims[0] = 0xFF, claims[1] = 0xFF;
    load(claims);
    EXPECT_EQ(doc->DiscInfo.AudioTracks, 2);
    // A session byte pair that would make thousands of sessions stays within the table.
    std::vector<uint8_t> sessions = Toc(0x01, 0x01, {0x01});
    sessions[2] = 0, sessions[3] = 0xFF;
    load(sessions);
    EXPECT_LE(doc->DiscInfo.SessionCount, kTableSessions);
}

using discbytes::Pack;

TEST_F(DiscIdentificationTest, CdTextStopsWhereTheReplyEnds) {
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    std::vector<uint8_t> reply(4, 0);
    // Track 1's title runs on into the next pack, which is numbered by its first character.
    Pack(reply, 0x80, 0, "Album\0Track1");
    Pack(reply, 0x80, 1, "\0Two\0\0\0\0\0\0\0\0");
    // Track 98 is the last the tables hold; the title that would go to 99 is dropped.
    Pack(reply, 0x80, 98, "Last\0Over\0\0\0");
    Pack(reply, 0x87, 0, "\0\x1d\0\0\0\0\0\0\0\0\0\0"); // genre 29: none
    const size_t real = reply.size();
    // Stale packs after the reply, numbered on as if they belonged to it.
    std::vector<uint8_t> stale = reply;
    Pack(stale, 0x80, 5, "Stale\0\0\0\0\0\0\0");
    stale[0] = 0x10, stale[1] = 0x00; // a length far beyond what was asked
    std::vector<uint8_t> buffer(stale);
    buffer.resize(8192, 0);
    // The reply claims more than the 4096 bytes asked for: only those count...
    doc->DecodeCdText(buffer.data(), uint32_t(real));
    EXPECT_EQ(doc->CdTextTitle[0], "Album");
    EXPECT_EQ(doc->CdTextTitle[1], "Track1");
    EXPECT_EQ(doc->CdTextTitle[2], "Two");
    EXPECT_EQ(doc->CdTextTitle[98], "Last");
    EXPECT_EQ(doc->CdTextGenre[0], "");
    EXPECT_EQ(doc->CdTextTitle[5], "");
    // ...and with the whole 4096 asked for, a reply header of its own length bounds the walk.
    buffer[0] = uint8_t((real - 2) >> 8), buffer[1] = uint8_t(real - 2);
    doc->DecodeCdText(buffer.data(), 4096);
    EXPECT_EQ(doc->CdTextTitle[5], "");
}

TEST_F(DiscIdentificationTest, CdTextOfTheFirstBlockOnly) {
    CRVKDoc* doc = Open(Bench("data"));
    ASSERT_NE(doc, nullptr);
    std::vector<uint8_t> reply(4, 0);
    Pack(reply, 0x80, 0, "Album\0One\0\0\0");
    Pack(reply, 0x81, 0, "Band\0\0\0\0\0\0\0\0");
    // The second language: block 1 in bits 4 to 6 of the character-position byte.
    Pack(reply, 0x80, 0, "Disque\0Un\0\0\0");
    reply[reply.size() - 18 + 3] = 0x10;
    Pack(reply, 0x82, 0, "Auteur\0\0\0\0\0\0");
    reply[reply.size() - 18 + 3] = 0x10;
    reply[0] = uint8_t((reply.size() - 2) >> 8), reply[1] = uint8_t(reply.size() - 2);
    doc->DecodeCdText(reply.data(), uint32_t(reply.size()));
    EXPECT_EQ(doc->CdTextTitle[0], "Album");
    EXPECT_EQ(doc->CdTextTitle[1], "One");
    EXPECT_EQ(doc->CdTextPerformer[0], "Band");
    EXPECT_EQ(doc->CdTextSongwriter[0], "");
}

TEST_F(DiscIdentificationTest, DvdTableOfContents) {
    const std::string disc = Dir() + "/dvd.disc";
    std::ofstream(disc) << "disc name=\"DVD TEST\" medium=dvd-rom\ntrack mode1 length=20000\n";
    CRVKDoc* doc = Open(Bench(disc));
    ASSERT_NE(doc, nullptr);
    MediaMode = kMediaDvd;
    // The disc information as the DVD document reads it: one complete session, track 1.
    const uint8_t info[8] = {0, 32, 0x0E, 1, 1, 1, 1, 0};
    std::memcpy(doc->DvdDiscInformation, info, sizeof info);
    doc->ParseToc(1);
    const DiscInfoBlock& d = doc->DiscInfo;
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    EXPECT_EQ(d.DiscType, 0x10); // the current profile: DVD-ROM
    EXPECT_EQ(d.FirstTrack, 1);
    EXPECT_EQ(d.LastTrack, 1);
    EXPECT_EQ(d.TrackCount, 1);
    EXPECT_EQ(d.Sessions, 1);
    EXPECT_EQ(d.BlockSize, 2048);
    EXPECT_EQ(d.DiscPresent, 1);
    EXPECT_EQ(doc->DvdPhysicalFormat[4], 0x01); // DVD-ROM book, one layer
    EXPECT_EQ(doc->DataAreaStart, 0u);
    EXPECT_EQ(doc->DataAreaEnd, 20000u);
    EXPECT_EQ(doc->Layer0End, 20000u);
    EXPECT_EQ(d.SectorCount, 20000u);
    EXPECT_EQ(doc->SessionTable[0].DvdStart, 0u);
    EXPECT_EQ(doc->SessionTable[0].Start, 20000u);
    EXPECT_EQ(doc->SessionTable[0].DvdEnd, 20000u);
    EXPECT_EQ(doc->TrackTable[0][1].Control, 4);
    EXPECT_EQ(doc->TrackTable[1][1].Session, 2);
    // An open last session counts one track less.
    doc->DvdDiscInformation[2] = 0x05;
    doc->DvdDiscInformation[6] = 2;
    doc->ParseToc(1);
    EXPECT_EQ(doc->DiscInfo.TrackCount, 1);
    MediaMode = kMediaCd;
}

TEST(BcdToBin, Values) {
    EXPECT_EQ(CRVKDoc::BcdToBin(0x00), 0);
    EXPECT_EQ(CRVKDoc::BcdToBin(0x99), 99);
    EXPECT_EQ(CRVKDoc::BcdToBin(0x42), 42);
    EXPECT_EQ(CRVKDoc::BcdToBin(0xFF), 165);
}

} // namespace
