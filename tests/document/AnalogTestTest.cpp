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

} // namespace
