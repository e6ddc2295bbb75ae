// The end of a CD test in the started program against the emulator: the passes that follow
// from the end of a pass (the next session, the audio part of a mixed-mode disc), the range
// that ends within the first session, a later pass that cannot start, and the finishing of the
// test by the mode it runs in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "CCalResult.h"
#include "CMainFrame.h"
#include "LoaderMutexSpy.h"
#include "MainViewFixture.h"
#include "chartkit/QCDynData.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "framework/Timers.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;

namespace {

// Ten seconds of audio in session 1, eight of data in session 2, errors in every second.
const char* const kEnhancedDisc = "disc name=\"TWO SESSIONS\" medium=cd-rom\n"
                                  "session\n"
                                  "track audio length=00:10:00\n"
                                  "session\n"
                                  "track mode2 length=00:08:00\n"
                                  "errors 0 e11=5 e21=1 e31=0 e12=0 e22=0 e32=0\n";

// Ten seconds of data, then eight of audio, in one session.
const char* const kMixedDisc = "disc name=\"MIXED\" medium=cd-rom\n"
                               "track mode1 length=00:10:00\n"
                               "track audio length=00:08:00 pregap=150\n"
                               "errors 0 e11=5 e21=1 e31=0 e12=0 e22=0 e32=0\n";

struct Read {
    uint8_t opcode;
    uint32_t lba, count;
};

class EndOfTestTest : public QuickMainViewFixture {
protected:
    // The reads of the disc the drive was sent since the log was cleared.
    std::vector<Read> Reads() {
        std::vector<Read> reads;
        std::istringstream log(emulator->Ctl({"log", "D"}));
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find("cdb=");
            if (at == std::string::npos) continue;
            std::vector<uint8_t> cdb;
            for (size_t i = at + 4; i + 1 < line.size() && std::isxdigit(line[i]); i += 2)
                cdb.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
            if (cdb.size() < 10 || (cdb[0] != 0xD8 && cdb[0] != 0xBE && cdb[0] != 0xA8)) continue;
            const auto be32 = [&](int i) {
                return uint32_t(cdb[i]) << 24 | uint32_t(cdb[i + 1]) << 16 |
                       uint32_t(cdb[i + 2]) << 8 | cdb[i + 3];
            };
            const uint32_t count = cdb[0] == 0xBE ? (be32(5) & 0xFFFFFF) : be32(6);
            reads.push_back({cdb[0], be32(2), count});
        }
        return reads;
    }

    // The longest run of zero points of the BLER series between its first and last non-zero
    // points.
    size_t InnerZeroRun() const {
        const rvk::chartkit::QCDynData& series = *doc->ChannelSeries[0];
        const float* p = series.Data();
        const size_t n = series.GetPointCount();
        size_t first = 0, last = n;
        while (first < n && p[first] == 0)
            ++first;
        while (last > first && p[last - 1] == 0)
            --last;
        size_t best = 0, run = 0;
        for (size_t i = first; i < last; ++i) {
            run = p[i] == 0 ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }

    void RunToTheEnd() {
        emulator->Ctl({"clear-log", "D"});
        PassingLimits();
        ClickStart();
        ASSERT_EQ(doc->TestState, 0x20u) << (boxes.Count() ? boxes.Texts().back() : "");
        ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }, 60000));
    }
};

// Both sessions of a CD Enhanced disc in one test: the second pass follows the first without
// the operator, the charts keep one point a second across the gap between the sessions, and the
// test ends once, passed.
TEST_F(EndOfTestTest, BothSessionsOfATwoSessionDiscInOneTest) {
    StartWith(kEnhancedDisc);
    ASSERT_EQ(doc->DiscInfo.SessionCount, 2);
    const uint32_t leadOut1 = doc->TrackTable[0][kLeadOutEntry].Start;
    const uint32_t session2 = doc->SessionTable[1].Start;
    ASSERT_GT(session2, leadOut1);
    RunToTheEnd();
    EXPECT_EQ(Status(), 2u) << (boxes.Count() ? boxes.Texts().back() : "");
    EXPECT_EQ(doc->m_pDevice->m_session, 2u) << "the end of the last pass looks for a third";
    bool readSession2 = false;
    for (const Read& r : Reads())
        readSession2 |= r.lba + 150 >= session2;
    EXPECT_TRUE(readSession2);
    EXPECT_EQ(InnerZeroRun(), (session2 - leadOut1) / 75 + 1);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    EXPECT_EQ(SavedFiles().size(), 1u) << "one test, one file";
}

// A range that ends in the first session runs that session alone: no second pass over a
// negative length.
TEST_F(EndOfTestTest, ARangeEndingInTheFirstSessionRunsItAlone) {
    StartWith(kEnhancedDisc);
    const uint32_t session2 = doc->SessionTable[1].Start;
    doc->StopAt = 150 + 6 * 75;
    RunToTheEnd();
    EXPECT_EQ(Status(), 2u);
    for (const Read& r : Reads())
        EXPECT_LT(r.lba + 150, session2) << r.lba;
    // The charts hold the first session's seconds, no gap for a session never read.
    EXPECT_LE(doc->ChannelSeries[0]->GetPointCount(), 3u + 6u + 1u);
    EXPECT_LT(doc->m_pDevice->m_passLength, 100000u);
}

// The audio part of a mixed-mode disc is read once, after the data part, in the audio form.
TEST_F(EndOfTestTest, TheAudioPartOfAMixedModeDiscIsReadOnce) {
    StartWith(kMixedDisc);
    ASSERT_EQ(doc->DiscInfo.DiscKind, 4);
    RunToTheEnd();
    EXPECT_EQ(Status(), 2u) << (boxes.Count() ? boxes.Texts().back() : "");
    const uint32_t audio = doc->m_pDevice->m_mixedAudioStart;
    uint32_t audioSectors = 0, dataReads = 0, lastEnd = 0;
    for (const Read& r : Reads()) {
        if (r.opcode != 0xD8) {
            dataReads += r.lba < audio;
            continue;
        }
        EXPECT_GE(r.lba, audio);
        EXPECT_GE(r.lba, lastEnd) << "no sector of the audio part twice";
        lastEnd = r.lba + r.count;
        audioSectors += r.count;
    }
    EXPECT_GT(dataReads, 0u);
    const uint32_t leadOut = doc->TrackTable[0][kLeadOutEntry].Start;
    EXPECT_EQ(audioSectors, leadOut - 150 - audio);
    EXPECT_EQ(doc->AudioPassDone, 1u);
}

// A later pass that cannot start ends the test aborted, ejected and ready again, never a test
// that waits for a pass that never runs.
TEST_F(EndOfTestTest, ALaterPassThatCannotStartEndsTheTest) {
    StartWith(kEnhancedDisc);
    PassingLimits();
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    // The second session's reservation of the drive fails.
    ASSERT_EQ(emulator->Ctl({"fault", "D", "sense", "key=5", "asc=0x24", "opcode=0x16"}), "ok");
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }, 60000));
    EXPECT_EQ(Status(), 4u);
    ASSERT_GE(boxes.Count(), 1u) << "the drive's sense text";
    EXPECT_TRUE(PumpUntil([&] { return doc->TestState == 0; })) << "ejected";
}

// The analyzer's records stop midway while the drive reads on: the test is not graded on the
// seconds it never measured but ends aborted, and the operator is told to check the line.
TEST_F(EndOfTestTest, AStreamThatStopsMidwayAbortsTheTest) {
    StartWith(kAudioDisc);
    ASSERT_EQ(emulator->Ctl({"serial", "D", "silent", "from-lba=1500"}).find("error"),
              std::string::npos);
    RunToTheEnd();
    EXPECT_EQ(Status(), 4u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Serial Port Error;\r\n Check Setup"});
    EXPECT_EQ(SavedFiles().size(), 1u) << "an aborted test is saved all the same";
}

// While a test ends, the disc poll waits (the drive is ready again but the test is not over) and
// records the analyzer still sends belong to no pass: dropped, never counted into the results
// being saved.
TEST_F(EndOfTestTest, WhileATestEndsThePollWaitsAndLateRecordsAreDropped) {
    StartWith(kAudioDisc);
    RunToTheEnd();
    CloseTrayOnTheDisc();
    const float grade = doc->ErrorRateResults[kErrorRateItems - 1];
    const size_t points = doc->ChannelSeries[0]->GetPointCount();
    // A late record in the ring, as the receiver leaves it, while the end is being finished.
    doc->TestState = 0x20;
    doc->m_pDevice->m_state = 1;
    {
        SampleRingGuard guard;
        g_testThreadBlock.Ring[0].Value[kChannelE32] = 500;
        g_testThreadBlock.BatchCount = 1;
    }
    doc->TestEnding = 2;
    CRVKDoc::TimerProc(doc->SampleTimer);
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(g_testThreadBlock.BatchCount, 0u) << "dropped";
    EXPECT_EQ(doc->ChannelSeries[0]->GetPointCount(), points);
    EXPECT_EQ(doc->ErrorRateResults[kErrorRateItems - 1], grade);
    EXPECT_EQ(doc->TestState, 0x20u) << "the poll left the test's state alone";
    // Once the test has ended the poll goes on as before.
    doc->TestEnding = 0;
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(doc->TestState, 1u);
}

// Under automation with the autoloader, a sort the loader refuses ends the cycle with its box,
// and the box is up with "LoaderMutex" free: the other program's cycle never waits on an
// operator. The disc stays in the closed tray.
TEST_F(EndOfTestTest, ASortTheLoaderRefusesBoxesWithTheLoaderFree) {
    MutexSpyBoxes spy;
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1");
    ASSERT_EQ(emulator->Ctl({"loader", "fault", "full", "output", "on"}).find("error"),
              std::string::npos);
    InsertShortDisc(4);
    ASSERT_TRUE(PumpUntil([&] { return spy.Count() >= 1; }, 60000));
    EXPECT_EQ(spy.Texts(), std::vector<std::string>{"Output Bin Full"});
    EXPECT_EQ(spy.freeAtBox, std::vector<bool>{true});
    ASSERT_TRUE(PumpUntil([&] { return doc->TestState <= 1 && !doc->TestEnding; }));
    EXPECT_EQ(Status(), 2u);
    EXPECT_EQ(SavedFiles().size(), 1u);
    const std::string tray = emulator->Ctl({"tray", "D", "show"});
    EXPECT_EQ(tray.rfind("tray=closed disc=\"SHORT\"", 0), 0u) << tray;
}

// Stop under automation: the test is aborted before anything is saved, logged or sorted on its
// statuses, so the disc goes to the reject bin as "ABORT", never to the output bin as passed.
TEST_F(EndOfTestTest, StopUnderAutomationRejectsTheDiscAsAborted) {
    MutexSpyBoxes spy;
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1", "Append=1\nCSVType=1\n");
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "30", "count=100000", "opcode=0xD8"}), "ok");
    InsertShortDisc(20);
    ASSERT_TRUE(PumpUntil([&] { return (doc->TestState & 0x20) != 0; }, 60000));
    fw::WaitAndPumpMessages(500);
    ClickStop();
    ASSERT_TRUE(PumpUntil([&] { return spy.Count() >= 1; }, 60000));
    EXPECT_EQ(spy.Texts(), std::vector<std::string>{"Out of Discs"});
    // The next disc was loaded, passed and sorted to the output bin.
    const std::string show = emulator->Ctl({"loader", "show"});
    EXPECT_NE(show.find("reject count=1 capacity=100 discs=SHORT"), std::string::npos) << show;
    EXPECT_NE(show.find("output count=1 capacity=100 discs=cycle-good:G1"), std::string::npos)
        << show;
    const std::vector<std::string> files = SavedFiles();
    EXPECT_EQ(
        std::count_if(files.begin(), files.end(),
                      [](const std::string& f) { return f.find(".rvk") != std::string::npos; }),
        2);
    std::ifstream log(DataFolder() + "/CDTests.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        if (line.find_first_not_of("\r") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(",ABORT,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(",PASS,"), std::string::npos) << lines[1];
}

// Automation with the "F" switch: the operator changes the disc; the tray opens after the test
// and closes by itself once it has stood open for the tail's six and a half seconds, nothing
// asked, nothing saved.
TEST_F(EndOfTestTest, TheFSwitchOpensTheTrayAndClosesItLater) {
    StartWith(kEnhancedDisc);
    theApp.CommandLine.NoAutoloader = true;
    Frame()->Automation = 1;
    doc->StopAt = 150 + 4 * 75;
    PassingLimits();
    // The tray as the end of the test moves it (its waits serve the timers), in program time.
    struct Seen {
        bool open;
        uint64_t at;
    };
    std::vector<Seen> seen;
    const uintptr_t watch = fw::SetTimer(100, [&](uint32_t) {
        const bool open = emulator->Ctl({"tray", "D", "show"}).find("tray=open") == 0;
        if (seen.empty() || seen.back().open != open) seen.push_back({open, rvk::sync::NowMs()});
    });
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x20u);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 3; }, 50000));
    fw::KillTimer(watch);
    EXPECT_FALSE(seen[0].open);
    EXPECT_TRUE(seen[1].open);
    EXPECT_FALSE(seen[2].open);
    // The tray's own two seconds, then the six and a half of the tail.
    EXPECT_NEAR(double(seen[2].at - seen[1].at), 8500, 800);
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 2u);
    EXPECT_TRUE(doc->FilePath.empty()) << "nothing saved";
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // The disc read again starts the next test; the operator ends the run.
    Frame()->Automation = 0;
    theApp.CommandLine.NoAutoloader = false;
    EXPECT_TRUE(PumpUntil([&] { return doc->TestState <= 1 && !doc->TestEnding; }, 30000));
}

// A calibration disc with its second pass (disc 2, an analog test): the first pass's averages
// go into the first column of the results dialog, the second pass follows on its own range
// with its own Disc ID, its averages go into the second column, and the disc is neither saved
// nor ejected.
TEST_F(EndOfTestTest, ACalibrationDiscRunsItsSecondPassIntoTheResults) {
    setenv("RVK_TIME_SCALE", "8", 1);
    StartWith("disc name=\"RM-3\" medium=cd-rom\nsession\ntrack audio length=49:00:00\n"
              "analog 0 reflectivity=70 i3=0.3 i11=0.65 beta=4 focus=5 tracking=3\n"
              "analog 2000 reflectivity=70 i3=0.3 i11=0.65 beta=4 focus=5 tracking=3\n"
              "analog 2600 reflectivity=60 i3=0.35 i11=0.7 beta=6 focus=5 tracking=3\n",
              rvk::test::benches::Module('D', rvk::test::benches::kAnalyzerSerial));
    ASSERT_TRUE(theApp.ModulePresent);
    theApp.CommandLine.CalibrationDisc = 2;
    Frame()->CDTests = 2;
    doc->StartAt = 126000;
    doc->StopAt = 135000;
    ClickStart();
    ASSERT_EQ(doc->TestState, 0x100u) << (boxes.Count() ? boxes.Texts().back() : "");
    ASSERT_TRUE(PumpUntil([&] { return TestEnded(); }, 120000));
    CCalResult* results = Frame()->CalResultDlg;
    ASSERT_NE(results, nullptr);
    const auto number = [&](int id) { return std::stod(results->GetDlgItemText(id)); };
    EXPECT_NEAR(number(1152), 70, 1) << "REF, first pass";
    EXPECT_NEAR(number(1157), 60, 1) << "REF, second pass";
    EXPECT_NEAR(number(1153), 0.65, 0.02);
    EXPECT_NEAR(number(1158), 0.70, 0.02);
    EXPECT_EQ(results->GetDlgItemText(1153).size(), 5u) << "I11 with three decimals";
    EXPECT_EQ(results->GetDlgItemText(1155).find('.') + 3, results->GetDlgItemText(1155).size())
        << "BETA with two decimals";
    EXPECT_EQ(doc->StartAt, 207000u);
    EXPECT_EQ(doc->StopAt, 216000u);
    EXPECT_EQ(Text(CRVKMainView::IDC_DISC_ID).toStdString(),
              doc->m_pDevice->m_analyzerId + " Trk26");
    EXPECT_EQ(doc->CalPassCount, 0u);
    EXPECT_TRUE(doc->FilePath.empty()) << "nothing saved";
    EXPECT_NE(emulator->Ctl({"tray", "D", "show"}).find("tray=closed"), std::string::npos)
        << "nothing ejected";
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    theApp.CommandLine.CalibrationDisc = 0;
    Frame()->CDTests = 0;
}

} // namespace
