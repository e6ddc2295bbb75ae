// The end of a CD test in the started program against the emulator: the passes that follow
// from the end of a pass (the next session, the audio part of a mixed-mode disc), the range
// that ends within the first session, a later pass that cannot start, and the finishing of the
// test by the mode it runs in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "MainViewFixture.h"
#include "chartkit/QCDynData.h"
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

class EndOfTestTest : public MainViewFixture {
protected:
    void SetUp() override {
        MainViewFixture::SetUp();
        setenv("RVK_TIME_SCALE", "4", 1);
    }
    void TearDown() override {
        unsetenv("RVK_TIME_SCALE");
        MainViewFixture::TearDown();
    }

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

} // namespace
