// The CD error-rate test as the main test view runs it, on a started program against the
// emulator: whole tests of short discs whose results are checked against a model of the
// statistics over the emulator's own error profile, the start's ranges and refusals, Stop,
// the per-second tick and the blank-test branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CircWorkers.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "ErrorRateStatistics.h"
#include "FuzzSeeds.h"
#include "Messages.h"
#include "TestThreadBlock.h"
#include "framework/MessagePump.h"
#include "framework/WorkerThread.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace measure = rvk::measure;

namespace {

// 40 seconds of audio whose error counts change over the disc.
const char* const kAudioDisc = "disc name=\"CIRC AUDIO\" medium=cd-rom\n"
                               "session\n"
                               "track audio length=00:40:00\n"
                               "errors 0 e11=4 e21=1 e31=0 e12=2 e22=0 e32=0\n"
                               "errors 20 e11=40 e21=6 e31=1 e12=30 e22=1 e32=0\n"
                               "errors 39 e11=10 e21=2 e31=0 e12=450 e22=0 e32=2\n";

// What the tick makes of a stream of samples, from the rules in words: peaks, sums, the
// average over the samples, ten-second windows and the totals.
struct Model {
    float ave[7] = {}, pk[7] = {}, ten[7] = {}, sums[7] = {}, window[7] = {};
    int count = 0;
    void Add(const float v[7]) {
        for (int c = 0; c < 7; ++c) {
            pk[c] = std::max(pk[c], v[c]);
            sums[c] += v[c];
            window[c] += v[c];
        }
        if (++count % 10 == 0)
            for (int c = 0; c < 7; ++c) {
                ten[c] = std::max(ten[c], window[c] * 0.1f);
                window[c] = 0;
            }
        for (int c = 0; c < 7; ++c)
            ave[c] = sums[c] / float(count);
    }
};

class CircTestTest : public DiscProgramFixture {
protected:
    void TearDown() override {
        g_testThreadBlock.Abort = 1;
        StopSerialReceiver(5000);
        if (doc && doc->WorkerHandle) doc->WorkerHandle->Wait(rvk::sync::kInfinite);
        g_testThreadBlock.Abort = 0;
        DiscProgramFixture::TearDown();
    }

    // The whole disc's range as the main test view has it: the first track's start to the
    // first session's lead-out.
    uint32_t DiscStart() const { return doc->TrackTable[0][doc->DiscInfo.FirstTrack].Start; }
    uint32_t DiscStop() const { return doc->TrackTable[0][kLeadOutEntry].Start; }

    // What the main test view does before it starts the first pass. The workers' end goes
    // nowhere: these tests watch the document and its workers, without the view's end of test.
    void StartTest(uint32_t start, uint32_t stop) {
        doc->m_pDevice->m_hMainViewWnd = fw::kNoWindow;
        doc->m_pDevice->m_session = 0;
        doc->m_pDevice->m_testLength = stop - start;
        doc->StartCircTest(start, stop);
    }

    // Pumps until the read worker has ended and the records it caused have been taken.
    void RunToEnd() {
        ASSERT_TRUE(doc->WorkerHandle);
        for (int i = 0; i < 6000 && doc->WorkerHandle->IsRunning(); ++i)
            fw::WaitAndPumpMessages(10);
        ASSERT_FALSE(doc->WorkerHandle->IsRunning());
        // The last record and the tick after it.
        fw::WaitAndPumpMessages(2500);
    }

    // The samples the emulator's analyzer sends for a read of the range (one a second of
    // disc read, from its first sector).
    std::vector<std::array<float, 7>> Stream(int32_t from, int32_t to) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        EXPECT_TRUE(disc) << error;
        std::vector<std::array<float, 7>> samples;
        for (int32_t lba = from; lba + 75 <= to; lba += 75) {
            const auto e = disc->ErrorsAt(lba);
            samples.push_back({float(e.e11 + e.e21 + e.e31), float(e.e11), float(e.e21),
                               float(e.e31), float(e.e12), float(e.e22), float(e.e32)});
        }
        return samples;
    }
};

TEST_F(CircTestTest, AWholeTestGivesTheModelsResultsGradeAndAlarms) {
    StartWith(kAudioDisc);
    Frame()->AlarmLimits.AVBLER = 100.1f;
    Frame()->AlarmLimits.PKE12 = 401; // Pk E12 of 450 is beyond it
    Frame()->AlarmLimits.GRADE[0] = 'F';
    doc->SetCircAlarmLimits();
    const uint32_t start = DiscStart(), stop = DiscStop();
    StartTest(start, stop);
    EXPECT_EQ(doc->TestState, 0x20u);
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 1u);
    RunToEnd();
    EXPECT_EQ(doc->WorkerHandle->GetExitCode(), 0u);
    EXPECT_TRUE(StopSerialReceiver(5000));

    Model model;
    const auto stream = Stream(int32_t(start - 150), int32_t(stop - 150));
    for (const auto& s : stream)
        model.Add(s.data());
    ASSERT_EQ(g_testThreadBlock.SampleCount - doc->AverageBase, stream.size());
    const float* r = doc->ErrorRateResults;
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(r[measure::kAveBler + c], model.ave[c], 1e-3);
        EXPECT_EQ(r[measure::kPkBler + c], model.pk[c]);
        EXPECT_NEAR(r[measure::kTenBler + c], model.ten[c], 1e-3);
    }
    EXPECT_EQ(r[measure::kTotE22], model.sums[5]);
    EXPECT_EQ(r[measure::kTotE32], model.sums[6]);
    // Ave BLER above 5, Pk E12 above 400 and Tot E22 above 0 give C; Tot E32 on an audio
    // disc gives D.
    EXPECT_EQ(r[measure::kGradeItem], 3.0f);
    EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), start / 75 + 1 + stream.size());
    EXPECT_FLOAT_EQ(doc->ProgressPercent, 100.0f * float(stream.size() * 75) / float(stop - start));

    doc->EvaluateAlarms();
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 3u);
    EXPECT_EQ(doc->ErrorAlarmFlags[measure::kPkBler + 4], 1u);
    EXPECT_EQ(doc->ErrorAlarmFlags[measure::kAveBler], 0u);
    EXPECT_EQ(doc->ErrorAlarmFlags[measure::kGradeItem], 0u);
}

// Ten seconds of the demo disc over its scratch, stored by the program's save: the file is a
// seed of the fuzz target.
TEST_F(CircTestTest, AShortTestOfTheDemoDiscStoresATestFileThatReadsBack) {
    std::ifstream demo(RVK_DEMO_DISC);
    ASSERT_TRUE(demo) << RVK_DEMO_DISC;
    StartWith(std::string(std::istreambuf_iterator<char>(demo), {}));
    const uint32_t start = DiscStart() + 415 * 75;
    StartTest(start, start + 750);
    RunToEnd();
    EXPECT_EQ(doc->WorkerHandle->GetExitCode(), 0u);
    EXPECT_TRUE(StopSerialReceiver(5000));
    ASSERT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), start / 75 + 1 + 10);
    EXPECT_GT(doc->ErrorRateResults[measure::kPkBler], 100.0f); // the scratch was read
    StoreFuzzSeed(*doc, "cd-test-demo");
}

// The pass's range: a Track-at-Once disc in several sessions is read to four sectors before
// the session's lead-out; a Mixed Mode disc's first pass ends 300 sectors before its first
// audio track, whose start the drive object keeps for the audio reads.
TEST_F(CircTestTest, ThePassRangeOfEachKindOfDisc) {
    struct Case {
        const char* name;
        const char* disc;
        uint32_t end; // where the pass ends (absolute, as StartAt)
    };
    const Case cases[] = {
        {"Track-at-Once, two sessions",
         "disc name=\"TAO2\" medium=cd-r recording=tao\nsession\ntrack mode1 length=900\n"
         "session\ntrack mode1 length=600\n",
         150 + 900 - 4},
        {"Mixed Mode",
         "disc name=\"MIXED\" medium=cd-rom\nsession\ntrack mode1 length=900\n"
         "track audio length=600 pregap=150\n",
         150 + 900 + 150 - 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.disc);
        // A long stop: the whole disc and more.
        StartTest(DiscStart(), DiscStart() + 100000);
        g_testThreadBlock.Abort = 1;
        doc->WorkerHandle->Wait(rvk::sync::kInfinite);
        EXPECT_EQ(g_testThreadBlock.Remaining + g_testThreadBlock.Done, c.end - DiscStart());
        TearDown();
        SetUp();
    }
}

// A second test on kept results continues the series at its start, and never before it;
// the averages count from the first test's start.
TEST_F(CircTestTest, KeptResultsContinueTheOldSeries) {
    StartWith(kAudioDisc);
    const uint32_t start = DiscStart();
    StartTest(start, start + 750);
    RunToEnd();
    StopSerialReceiver(5000);
    const uint32_t base = doc->AverageBase;
    const size_t points = doc->ChannelSeries[kChannelBler]->GetPointCount();
    ASSERT_EQ(points, start / 75 + 1 + 10);

    // "No": the old results stay. A start before the old end pads nothing, and the averages
    // go on over the samples of both tests.
    boxes.Answer(fw::IDNO);
    StartTest(start + 150, start + 900);
    EXPECT_EQ(boxes.Texts().back(), "Clear Data?");
    EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), points);
    EXPECT_EQ(doc->AverageBase, base);
    RunToEnd();
    StopSerialReceiver(5000);
    float sum = 0;
    for (const auto& s : Stream(0, 750))
        sum += s[0];
    for (const auto& s : Stream(150, 900))
        sum += s[0];
    EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), points + 10);
    EXPECT_NEAR(doc->ErrorRateResults[measure::kAveBler],
                sum / float(g_testThreadBlock.SampleCount - base), 1e-3);
}

TEST_F(CircTestTest, StartRefusesWithoutItsSerialLinkOrTheDrive) {
    StartWith(kAudioDisc);
    // The drive refuses to be reserved.
    ASSERT_EQ(emulator->Ctl({"fault", "D", "sense", "key=5", "asc=0x24", "opcode=0x16"}), "ok");
    StartTest(DiscStart(), DiscStop());
    EXPECT_FALSE(doc->WorkerHandle);
    EXPECT_EQ(doc->TestState, 1u);
    EXPECT_EQ(boxes.Boxes().back().type & fw::MB_ICONMASK, fw::MB_ICONSTOP);
    ASSERT_EQ(emulator->Ctl({"clear-faults", "D"}), "ok");

    // No serial link: nothing is started.
    rvk::serial::ClosePort(Frame()->ComPort);
    doc->m_pDevice->m_hSerialPort = rvk::serial::kInvalidPort;
    StartTest(DiscStart(), DiscStop());
    EXPECT_FALSE(doc->WorkerHandle);
    EXPECT_EQ(boxes.Texts().back(), "Serial Port Error;\r\n Check Setup");
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 0u);
    Frame()->ComPort = rvk::serial::kInvalidPort;
}

// Stop during the read: the read worker ends with 1, a validating test is marked aborted,
// Abort stays set for the end of the test, and the receiver ends only when told to.
TEST_F(CircTestTest, StopDuringTheRead) {
    StartWith(kAudioDisc);
    Frame()->DoSignatureTest = 1;
    Frame()->ExpectedSignature = "1234";
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "30", "count=100000", "opcode=0xD8"}), "ok");
    StartTest(DiscStart(), DiscStop());
    EXPECT_EQ(doc->TestState, 0x60u);
    ASSERT_NE(TestShaDialog, nullptr);
    fw::WaitAndPumpMessages(200);
    g_testThreadBlock.Abort = 1;
    RunToEnd();
    EXPECT_EQ(doc->WorkerHandle->GetExitCode(), 1u);
    EXPECT_EQ(doc->TestOutcomes[kVerifyStatus], 4u);
    EXPECT_EQ(g_testThreadBlock.Abort.load(), 1u);
    EXPECT_TRUE(SerialReceiverRunning());
    EXPECT_TRUE(StopSerialReceiver(5000));
    EXPECT_EQ(g_testThreadBlock.Abort.load(), 1u);
    Frame()->DoSignatureTest = 0;
}

// The blank test's second: the scan's new blocks into the focus and tracking values and
// series; the pass ends with the block that leaves less than a block to scan, and its end
// is posted once the tick has let go of the sample ring.
class PassDoneWindow : public fw::MessageTarget {
public:
    int received = 0;
    bool ringFree = false;
    intptr_t OnMessage(uint32_t msg, uintptr_t, intptr_t) override {
        if (msg != WM_PASS_DONE) return 0;
        ++received;
        ringFree = SampleRingLock.TryEnter();
        if (ringFree) SampleRingLock.Leave();
        return 0;
    }
};

TEST_F(CircTestTest, BlankScanBlocksBecomeFocusAndTrackingValues) {
    // The emulator's time runs fast, so that 80 blocks of scan take seconds.
    setenv("RVK_TIME_SCALE", "50", 1);
    StartWith("disc name=\"BLANK\" medium=cd-r blank=yes\n"
              "atip lead-in=97:24:01 last-lead-out=79\n"
              "analog 0 tracking=12 focus=20\nanalog 45 tracking=12 focus=20\n"
              "analog 75 tracking=30 focus=10\n");
    unsetenv("RVK_TIME_SCALE");
    CRVKDevice& device = *doc->m_pDevice;
    PassDoneWindow window;
    device.m_hAnalogViewWnd = window.GetSafeHwnd();
    struct Case {
        uint32_t blocks;
        float maxTe, maxFe, minTe, minFe;
    };
    for (const Case& c : {Case{2, 30, 20, 12, 10}, Case{80, 30, 20, 12, 10}}) {
        SCOPED_TRACE(c.blocks);
        window.received = 0;
        for (auto& series : doc->ChannelSeries)
            series->Reset();
        std::fill(std::begin(doc->AnalogResults), std::end(doc->AnalogResults), 0.0f);
        std::fill(std::begin(doc->ChannelSums), std::end(doc->ChannelSums), 0.0f);
        // As the blank test's start leaves the block and the drive.
        TestThreadBlock& block = g_testThreadBlock;
        block.SampleCount = block.BatchCount = block.Done = 0;
        block.Remaining = c.blocks * 4500;
        doc->AverageBase = 0;
        FirstValue = 1;
        device.m_passStart = 0;
        device.m_passEnd = c.blocks * 4500;
        ASSERT_EQ(device.StartBlankScan(0, c.blocks * 4500 - 1), SCSI_OK);
        // Until the scan has passed its last block.
        const uint8_t* reply = device.m_pTransferBuffer;
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(device.ReadBlankScanResults(device.m_pTransferBuffer), SCSI_OK);
            if (reply[8 + 2 * (c.blocks - 1)] != 0) break;
            fw::WaitAndPumpMessages(50);
        }
        ASSERT_NE(reply[8 + 2 * (c.blocks - 1)], 0);
        EXPECT_EQ(reply[8 + 2 * c.blocks], 0) << "the scan yields whole blocks only";
        doc->TestState = 0x80;
        doc->ProcessSamples();
        doc->TestState = 1;
        EXPECT_EQ(block.SampleCount, c.blocks);
        EXPECT_EQ(doc->AnalogResults[kMaxTe], c.maxTe);
        EXPECT_EQ(doc->AnalogResults[kMaxFe], c.maxFe);
        EXPECT_EQ(doc->AnalogResults[kMinTe], c.minTe);
        EXPECT_EQ(doc->AnalogResults[kMinFe], c.minFe);
        EXPECT_EQ(doc->ChannelSeries[kChannelTe]->GetPointCount(), 60u * c.blocks);
        EXPECT_EQ(doc->ChannelSeries[kChannelFe]->GetPointCount(), 60u * c.blocks);
        EXPECT_EQ(block.Done, c.blocks * 4500);
        EXPECT_EQ(window.received, 0) << "the pass's end is not handled inside the tick";
        fw::WaitAndPumpMessages(50);
        EXPECT_EQ(window.received, 1);
        EXPECT_TRUE(window.ringFree);
        device.StopScan();
    }
}

// A second without a new sample changes nothing; QuickScan draws a measured second as five.
TEST_F(CircTestTest, TheTickTakesOnlyNewSamples) {
    StartWith(kAudioDisc);
    TestThreadBlock& block = g_testThreadBlock;
    doc->m_pDevice->m_testLength = 7500;
    doc->TestState = 0x20;
    for (int qs : {0, 1}) {
        SCOPED_TRACE(qs);
        Frame()->QS = qs;
        doc->ChannelSeries[kChannelBler]->Reset();
        {
            SampleRingGuard guard;
            block.BatchCount = 0;
        }
        doc->ProgressPercent = 12;
        doc->ProcessSamples();
        EXPECT_EQ(doc->ProgressPercent, 12.0f);
        EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), 0u);
        {
            SampleRingGuard guard;
            block.Ring[0].Value[kChannelBler] = 8;
            block.BatchCount = 1;
            block.SampleCount = doc->AverageBase + 1;
            block.MeasuredSectors = 75;
            block.Done = 750;
        }
        doc->ProcessSamples();
        EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), qs ? 5u : 1u);
        EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPoint(0), 8.0f);
        EXPECT_EQ(block.BatchCount, 0u);
        EXPECT_FLOAT_EQ(doc->ProgressPercent, 10.0f);
    }
    doc->TestState = 1;
    Frame()->QS = 0;
}

// The analog alarm checks follow the tests the data hold, not the last live test.
TEST_F(CircTestTest, AnalogAlarmChecksFollowTheTestsOnTheData) {
    StartWith(kAudioDisc);
    rvk::chartkit::QCResultData& analog = *doc->AnalogValues;
    auto checked = [&] {
        std::vector<int> on;
        for (int i = 0; i < kAnalogItems; ++i)
            if (analog.IsAlarmCheckOn(size_t(i))) on.push_back(i);
        return on;
    };
    doc->TestState = 0x100;
    doc->EnableAnalogAlarms(false);
    doc->EnableAnalogAlarms(true);
    doc->TestState = 1;
    EXPECT_EQ(checked(), (std::vector<int>{kMinBeta, kMaxBeta, kMaxJit}));
    doc->ClearData(1);
    EXPECT_EQ(checked(), std::vector<int>{});

    struct Case {
        uint32_t testsRun, moduleData;
        std::vector<int> on;
    };
    const Case cases[] = {
        {8, 0, {kMaxFe, kMaxTe}},
        {4, 0, {kMinBeta, kMaxBeta, kMaxJit}},
        {4, 1, {kMinRef, kMinI11, kMinI3, kMinBeta, kMaxBeta, kMaxJit}},
        {12, 1, {kMinRef, kMinI11, kMinI3, kMinBeta, kMaxBeta, kMaxFe, kMaxTe, kMaxJit}},
    };
    for (const Case& c : cases) {
        doc->LoadedFromFile = 1;
        doc->TestsRun = c.testsRun;
        doc->ModuleData = c.moduleData;
        doc->SetAnalogAlarmChecks();
        EXPECT_EQ(checked(), c.on) << c.testsRun << " " << c.moduleData;
    }
}

// The DVD limits on the result object: the comparison forms of the settings, the grade
// letter, and of the totals only Tot POF judged.
TEST_F(CircTestTest, DvdAlarmLimits) {
    StartWith(kAudioDisc);
    rvk::measure::AlarmLimits& a = Frame()->AlarmLimits;
    a.AVPIB = 1.5f, a.AVPOF = 2.5f, a.TOTUNCR = 3, a.PKPIB = 4, a.PKPOF = 5;
    a.DVDGRADE[0] = 'C';
    a.TOTPIB = 6, a.TOTPOF = -1; // an integer setting is taken as unsigned
    doc->SetDvdAlarmLimits();
    const rvk::chartkit::QCResultData& r = *doc->ErrorRates;
    struct Case {
        int item;
        float high;
        bool checked;
    };
    for (const Case& c :
         {Case{0, 1.5f, true}, Case{5, 2.5f, true}, Case{6, 3, true}, Case{7, 4, true},
          Case{12, 5, true}, Case{13, 3, true}, Case{14, 6, false},
          Case{18, float(uint32_t(a.TOTPOE)), false}, Case{19, 4294967295.0f, true}}) {
        EXPECT_EQ(r.GetHighLimit(size_t(c.item)), c.high) << c.item;
        EXPECT_EQ(r.IsAlarmCheckOn(size_t(c.item)), c.checked) << c.item;
    }
}

} // namespace
