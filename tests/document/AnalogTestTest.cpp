// The analog and blank tests as the test views start them, on a started program against the
// emulator: their refusals and ranges, whole blank tests, and whole analog tests through the
// emulated USB analog module whose results are checked against a model over the disc's
// analog profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AnalogModule.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "MediaMode.h"
#include "TestThreadBlock.h"
#include "TestWorkers.h"
#include "framework/MessagePump.h"
#include "framework/Timers.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace measure = rvk::measure;

namespace {

const char* const kBlankDisc = "disc name=\"BLANK\" medium=cd-r blank=yes\n"
                               "atip lead-in=97:24:01 last-lead-out=79\n"
                               "analog 0 tracking=12 focus=20\nanalog 600 tracking=40 focus=8\n";

class AnalogTestTest : public DiscProgramFixture {
protected:
    void TearDown() override {
        g_testThreadBlock.Abort = 1;
        if (doc && doc->WorkerHandle) doc->WorkerHandle->Wait(rvk::sync::kInfinite);
        if (doc && doc->m_pDevice) doc->m_pDevice->StopScan();
        g_testThreadBlock.Abort = 0;
        DiscProgramFixture::TearDown();
    }

    // Runs the blank test's seconds until its pass is complete (or 60 s have gone).
    bool RunBlankTest() {
        const TestThreadBlock& block = g_testThreadBlock;
        for (int i = 0; i < 600 && block.Remaining >= 4500; ++i)
            fw::WaitAndPumpMessages(100);
        return block.Remaining < 4500;
    }
};

TEST_F(AnalogTestTest, BlankTestRefusalsAndItsCapacityStop) {
    StartWith(kBlankDisc);
    struct Case {
        uint32_t state, start, stop;
        const char* box; // null: started
    };
    const Case cases[] = {
        {0x20, 150, 9150, "Drive Busy!"},
        {0, 150, 9150, "No Disc!"},
        {1, 150, 150 + 4499, "Test length must be at least 1 minute (4500 sectors)"},
        {1, 9000, 150, "Test length must be at least 1 minute (4500 sectors)"},
        {1, 150, 150 + 4500, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        doc->TestState = c.state;
        const size_t before = boxes.Count();
        doc->StartBlankTest(c.start, c.stop);
        if (c.box) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), c.box);
            EXPECT_EQ(doc->TestState, c.state);
        } else {
            EXPECT_EQ(boxes.Count(), before);
            EXPECT_EQ(doc->TestState, 0x80u);
            EXPECT_EQ(doc->TestOutcomes[kBlankStatus], 1u);
            doc->m_pDevice->StopScan();
        }
    }
    // DVD: the discs the scan cannot test, and the one- and two-layer minimum lengths.
    MediaMode = kMediaDvd;
    struct DvdCase {
        uint8_t type, layers; // layers: the physical format's layer field
        uint32_t stop;
        const char* box;
    };
    for (const DvdCase& c :
         {DvdCase{19, 0, 100000, "Cannot test DVD-RW\r\nSee instruction manual"},
          DvdCase{20, 0, 100000, "Cannot test DVD-RW\r\nSee instruction manual"},
          DvdCase{26, 0, 100000, "Cannot test DVD+RW\r\nSee instruction manual"},
          DvdCase{43, 1, 200000, "Cannot test DVD+R DL\r\nSee instruction manual"},
          DvdCase{17, 0, 25600, "Test length must be at least 25600 sectors"},
          DvdCase{17, 1, 51200, "Test length must be at least 51200 sectors"}}) {
        SCOPED_TRACE(int(c.type));
        doc->TestState = 1;
        doc->DiscInfo.DiscType = c.type;
        doc->DvdPhysicalFormat[6] = uint8_t(c.layers << 5);
        doc->StartBlankTest(0, c.stop);
        EXPECT_EQ(boxes.Texts().back(), c.box);
        EXPECT_EQ(doc->TestState, 1u);
    }
    MediaMode = kMediaCd;
    doc->DvdPhysicalFormat[6] = 0;

    // A stop of 0: the ATIP's last lead-out minute of 4576 sectors, not 4500.
    doc->TestState = 1;
    doc->StartBlankTest(150, 0);
    EXPECT_EQ(doc->m_pDevice->m_passEnd, 79u * 4576);
    EXPECT_EQ(g_testThreadBlock.Remaining, 79u * 4576 - 150);
}

// Whole blank tests from the start of the disc and from after its first minute: every block
// the range asks for comes back and the pass completes.
TEST_F(AnalogTestTest, WholeBlankTestsComplete) {
    setenv("RVK_TIME_SCALE", "40", 1);
    StartWith(kBlankDisc);
    unsetenv("RVK_TIME_SCALE");
    struct Case {
        const char* name;
        uint32_t start; // as the view gives it: disc time, 150 at 00:02:00
        uint32_t blocks;
    };
    for (const Case& c :
         {Case{"00:02:00", 150, 3}, Case{"01:00:00", 4500, 3}, Case{"01:01:00", 4575, 2}}) {
        SCOPED_TRACE(c.name);
        for (auto& series : doc->ChannelSeries)
            series->Reset();
        std::fill(std::begin(doc->AnalogResults), std::end(doc->AnalogResults), 0.0f);
        doc->TestState = 1;
        const uint32_t stop = (c.start / 4500 + c.blocks) * 4500 + 150;
        doc->StartBlankTest(c.start, stop);
        ASSERT_EQ(doc->TestState, 0x80u);
        ASSERT_TRUE(RunBlankTest()) << "the pass never completed";
        const uint32_t first = c.start / 4500;
        EXPECT_EQ(g_testThreadBlock.SampleCount - first, (stop - c.start) / 4500);
        // The series hold the padding to the start and one point per second of each block.
        EXPECT_EQ(doc->ChannelSeries[kChannelTe]->GetPointCount(),
                  first + 1 + 60 * ((stop - c.start) / 4500));
        // The profile rises from 12 to 40 over ten minutes: the blocks' maxima and minima.
        EXPECT_GT(doc->AnalogResults[kMaxTe], doc->AnalogResults[kMinTe]);
        EXPECT_GE(doc->AnalogResults[kMinTe], 12.0f);
        doc->m_pDevice->StopScan();
    }
}

TEST_F(AnalogTestTest, AnalogTestRefusals) {
    StartWith("disc name=\"AUDIO\" medium=cd-rom\nsession\ntrack audio length=00:20:00\n");
    struct Case {
        uint32_t start, stop;
        const char* box; // null: started
    };
    const Case cases[] = {
        {150, 150 + 74, "Test length must be at least 75 sectors"},
        {900, 150, "Test length must be at least 75 sectors"},
        {150, 150, "Test length must be at least 75 sectors"},
        {150, 150 + 75, nullptr},
    };
    // The program's waits of a start go fast.
    rvk::sync::Clock::Instance().SetScale(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        const size_t before = boxes.Count();
        doc->StartAnalogTest(c.start, c.stop);
        if (c.box) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), c.box);
            EXPECT_FALSE(doc->WorkerHandle);
        } else {
            ASSERT_TRUE(doc->WorkerHandle);
            // The checks are set before the worker runs, not by it.
            EXPECT_EQ(doc->TestState, 0x100u);
            EXPECT_TRUE(doc->AnalogValues->IsAlarmCheckOn(kMinBeta));
            EXPECT_FALSE(doc->AnalogValues->IsAlarmCheckOn(kMaxFe));
            doc->WorkerHandle->Wait(rvk::sync::kInfinite);
            EXPECT_EQ(g_testThreadBlock.SampleCount - doc->AverageBase, 1u);
        }
    }
    doc->TestState = 1;
    doc->DiscInfo.DiscKind = kDiscKindBlank;
    doc->StartAnalogTest(150, 9150);
    EXPECT_EQ(boxes.Texts().back(), "Disc is Blank!");
    rvk::sync::Clock::Instance().SetScale(1);
}

// A later calibration pass keeps the sample count: its series are never padded backwards.
TEST_F(AnalogTestTest, AKeptSampleCountPadsNothing) {
    StartWith("disc name=\"AUDIO\" medium=cd-rom\nsession\ntrack audio length=00:20:00\n");
    rvk::sync::Clock::Instance().SetScale(50);
    doc->CalPassCount = 1;
    {
        SampleRingGuard guard;
        g_testThreadBlock.SampleCount = 1000;
    }
    doc->ChannelSeries[kChannelBeta]->Reset();
    doc->StartAnalogTest(150, 150 + 750);
    ASSERT_TRUE(doc->WorkerHandle);
    EXPECT_EQ(doc->ChannelSeries[kChannelBeta]->GetPointCount(), 0u);
    doc->WorkerHandle->Wait(rvk::sync::kInfinite);
    rvk::sync::Clock::Instance().SetScale(1);
    doc->CalPassCount = 0;
}

// A whole analog test of a CD through the emulated module: one record a second of disc read,
// decoded and calibrated into the results and series; FE and TE from the 14th record on. A
// burst of more records than the tick's buffer holds is taken over the following seconds.
// Every tick asks the module for its next records, also after a second that read some: each
// second's records come with the next tick, and no tick goes by without them.
TEST_F(AnalogTestTest, EveryTickAsksTheModuleForTheNextRecords) {
    StartWith("disc name=\"ANALOG\" medium=cd-rom\nsession\ntrack audio length=02:00:00\n"
              "analog 0 reflectivity=70 i3=0.3 i11=0.65 beta=4 focus=5 tracking=3\n",
              true, rvk::test::benches::Module('D', kAnalyzerSerial));
    ASSERT_TRUE(theApp.ModulePresent);
    doc->m_pDevice->m_hMainViewWnd = fw::kNoWindow; // the test's end is not looked at here
    rvk::sync::Clock::Instance().SetScale(20);
    doc->StartAnalogTest(150, 150 + 100 * 75);
    rvk::sync::Clock::Instance().SetScale(1);
    ASSERT_TRUE(doc->WorkerHandle);
    // The ticks are run here, one by one.
    fw::KillTimer(doc->SampleTimer);
    doc->SampleTimer = 0;
    std::vector<uint32_t> read;
    for (int i = 0; i < 5 && doc->WorkerHandle->IsRunning(); ++i) {
        fw::WaitAndPumpMessages(1200);
        const uint32_t before = doc->ModuleRecordCount;
        doc->ProcessSamples();
        read.push_back(doc->ModuleRecordCount - before);
    }
    ASSERT_EQ(read.size(), 5u);
    // The first tick may come before any request; every later one reads records.
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_GT(read[i], 0u) << "tick " << i;
}

TEST_F(AnalogTestTest, AWholeAnalogTestThroughTheModule) {
    struct Case {
        const char* name;
        uint32_t burst;
    };
    for (const Case& c : {Case{"records", 0}, Case{"a burst of 40 more", 40}}) {
        SCOPED_TRACE(c.name);
        // A steady profile: every second's record carries the same words. The emulator's
        // reads go fast.
        setenv("RVK_TIME_SCALE", "10", 1);
        StartWith("disc name=\"ANALOG\" medium=cd-rom\nsession\ntrack audio length=00:40:00\n"
                  "analog 0 reflectivity=70 i3=0.3 i11=0.65 beta=4 focus=5 tracking=3\n"
                  "analog 100 reflectivity=70 i3=0.3 i11=0.65 beta=4 focus=5 tracking=3\n",
                  true, rvk::test::benches::Module('D', kAnalyzerSerial));
        unsetenv("RVK_TIME_SCALE");
        ASSERT_TRUE(theApp.ModulePresent);
        rvk::measure::Calibration& cal = Frame()->Calibration;
        cal[rvk::measure::CalCdBETA] = {1.0f, 2.0f}; // offset 1, gain 2
        if (c.burst) {
            ASSERT_EQ(emulator->Ctl({"module", "fault", "D", "burst=" + std::to_string(c.burst)}),
                      "ok");
        }
        // The start's own waits go fast too.
        rvk::sync::Clock::Instance().SetScale(20);
        const uint32_t seconds = 30;
        doc->StartAnalogTest(150, 150 + seconds * 75);
        rvk::sync::Clock::Instance().SetScale(1);
        ASSERT_TRUE(doc->WorkerHandle);
        for (int i = 0; i < 3000 && doc->WorkerHandle->IsRunning(); ++i)
            fw::WaitAndPumpMessages(20);
        // As the end of the test does: the last records asked for and read, every one.
        doc->TakeLastModuleRecords();
        EXPECT_EQ(doc->ModuleRecordCount, seconds + c.burst);

        // The words of the profile as the module sends them (round to the nearest), and what
        // the program makes of them.
        const double w0 = std::round(70 * 9.2), w1 = std::round(0.65 * w0),
                     w2 = std::round(0.3 * w0), w4 = std::round(4 / 100.0 * w1),
                     w5 = std::round(5 + 50.0),
                     w6 = std::max(62.0, std::round(60.7 + std::pow(3 / 0.5, 1 / 1.3)));
        const float ref = float(w0 * 0.10869565), i11 = float(w1 / w0), i3 = float(w2 / w0),
                    beta = float(w4 / w1 * 100 * 2 + 1), fe = float(w5 - 50),
                    te = float(0.5 * std::pow(w6 - 60.7, 1.3));
        const float* r = doc->AnalogResults;
        struct Item {
            int min, ave, max;
            float value;
        };
        for (const Item& it :
             {Item{kMinRef, kAveRef, kMaxRef, ref}, Item{kMinI11, 8, kMaxI11, i11},
              Item{kMinI3, 9, kMaxI3, i3}, Item{kMinBeta, 10, kMaxBeta, beta},
              Item{kMinFe, kAveFe, kMaxFe, fe}, Item{kMinTe, kAveTe, kMaxTe, te}}) {
            SCOPED_TRACE(it.min);
            EXPECT_NEAR(r[it.min], it.value, 1e-3);
            EXPECT_NEAR(r[it.ave], it.value, 1e-3);
            EXPECT_NEAR(r[it.max], it.value, 1e-3);
        }
        // Two seconds of padding to the start, then one point a record.
        EXPECT_EQ(doc->ChannelSeries[kChannelRef]->GetPointCount(), 2 + seconds + c.burst);
        EXPECT_EQ(doc->WorkerHandle->GetExitCode(), 0u);
        TearDown();
        SetUp();
    }
}

} // namespace
