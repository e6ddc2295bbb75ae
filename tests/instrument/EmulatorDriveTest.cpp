// The drive objects against the instrument emulator: disc polls over the tray and discs, and
// the error-count stream on the analyzer's serial link.
#include "AspiEntryPoints.h"
#include "CMasterDrive.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "EmulatorProcess.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

char g_letters[29];
int g_count = 0;

class EmulatorDriveTest : public ::testing::Test {
protected:
    static constexpr double kScale = 10;

    void SetUp() override {
        setenv("RVK_TIME_SCALE", "10", 1); // the emulator runs on the same scale
        rvk::sync::Clock::Instance().SetScale(kScale);
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>();
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
        std::string letters = rvk::aspi::CdromDriveLetters();
        std::snprintf(g_letters, sizeof g_letters, "%s", letters.c_str());
        g_count = int(letters.size());
        CScsiDevice::SetCdromLetters(g_letters, &g_count);
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        ASSERT_EQ(list->m_deviceCount, 2u);
    }
    void TearDown() override {
        list.reset();
        emulator.reset();
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        unsetenv("RVK_TIME_SCALE");
        rvk::sync::Clock::Instance().SetScale(1);
    }
    // Runs a control command; true unless the emulator refused it.
    bool Ctl(std::vector<std::string> args) {
        std::string answer = emulator->Ctl(args);
        EXPECT_NE(answer.rfind("error", 0), 0u) << answer;
        return answer.rfind("error", 0) != 0;
    }

    // Polls every 250 ms of program time until the state is `until`, listing each change.
    template <typename Drive>
    std::vector<uint32_t> PollUntil(Drive& drive, uint32_t until, int maxPolls = 60) {
        std::vector<uint32_t> seen;
        for (int i = 0; i < maxPolls; ++i) {
            uint32_t s = drive.PollDiscState();
            if (seen.empty() || seen.back() != s) seen.push_back(s);
            if (s == until) break;
            rvk::sync::SleepMs(250);
        }
        return seen;
    }

    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CScsiDeviceList> list;
    rvk::framework::MessageBoxScript boxes;
};

} // namespace

TEST_F(EmulatorDriveTest, AnalyzerPollFollowsRemovalAndInsertion) {
    CRVKDevice analyzer(rvk::serial::kInvalidPort);
    ASSERT_EQ(analyzer.Attach(list->GetDevice(0)), 0u);
    EXPECT_EQ(PollUntil(analyzer, 1), (std::vector<uint32_t>{2, 1})); // the demo disc
    ASSERT_TRUE(Ctl({"disc", "D", "remove"}));
    EXPECT_EQ(PollUntil(analyzer, 0), (std::vector<uint32_t>{4, 0}));
    ASSERT_TRUE(Ctl({"disc", "D", "insert", "audio"}));
    EXPECT_EQ(PollUntil(analyzer, 1), (std::vector<uint32_t>{16, 2, 1}));
    // An unreadable table of contents counts as no disc for the analyzer.
    ASSERT_TRUE(Ctl({"disc", "D", "swap", "unreadable-toc"}));
    std::vector<uint32_t> seen = PollUntil(analyzer, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0u);
}

TEST_F(EmulatorDriveTest, MasterPollKeepsRemovedAndReportsAnUnreadableToc) {
    int readCd = 1;
    CMasterDrive master(readCd);
    ASSERT_EQ(master.Attach(list->GetDevice(1)), 0u);
    EXPECT_EQ(PollUntil(master, 1), (std::vector<uint32_t>{2, 1}));
    ASSERT_TRUE(Ctl({"disc", "E", "swap", "unreadable-toc"}));
    std::vector<uint32_t> seen = PollUntil(master, 8);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 4u); // removed first; a good poll would have left it at 4
    EXPECT_EQ(seen.back(), 8u);
    // The master reads audio with READ CD from a plain drive.
    ASSERT_TRUE(Ctl({"disc", "E", "swap", "audio"}));
    PollUntil(master, 1, 200);
    EXPECT_EQ(master.ReadCdda(150, 25, false), 0u);
}

TEST_F(EmulatorDriveTest, ErrorCountStreamFollowsTheSectorsRead) {
    rvk::serial::PortHandle port = rvk::serial::OpenPort("COM1");
    ASSERT_NE(port, rvk::serial::kInvalidPort) << rvk::serial::GetLastPortError();
    rvk::serial::LineSettings line;
    line.baudRate = 38400;
    line.dataBits = 8;
    line.parity = rvk::serial::Parity::Mark;
    line.stopBits = rvk::serial::StopBits::One;
    ASSERT_TRUE(rvk::serial::SetLineSettings(port, line));
    rvk::serial::Timeouts timeouts;
    timeouts.ReadTotalTimeoutConstant = 3000;
    ASSERT_TRUE(rvk::serial::SetTimeouts(port, timeouts));

    CRVKDevice analyzer(port);
    ASSERT_EQ(analyzer.Attach(list->GetDevice(0)), 0u);
    analyzer.m_speedIndex = 0; // 1X: 75 sectors a second
    ASSERT_EQ(analyzer.SetSpeed(), 0u);
    ASSERT_EQ(analyzer.SendSerialCommand(kAnalyzerStartStream), 0);
    ASSERT_EQ(analyzer.SendSerialCommand(kAnalyzerStartStream), 0); // restarts nothing
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(analyzer.ReadSubcode(150 + 25 * i, 25), 0u);
        analyzer.SendSerialCommand(kAnalyzerPoll);
    }
    uint8_t records[3 * 14 + 1] = {};
    uint32_t got = 0;
    rvk::serial::ReadPort(port, records, 3 * 14, nullptr, &got);
    EXPECT_EQ(got, 3u * 14); // one record per 75 sectors read
    // Nothing more without further reads.
    timeouts.ReadTotalTimeoutConstant = 300;
    rvk::serial::SetTimeouts(port, timeouts);
    uint8_t more[14];
    uint32_t extra = 0;
    rvk::serial::ReadPort(port, more, sizeof more, nullptr, &extra);
    EXPECT_EQ(extra, 0u);
    rvk::serial::ClosePort(port);
}

TEST_F(EmulatorDriveTest, BlankScanRunsAtTheDriveSpeedAndListsOneEntryPerMinute) {
    CRVKDevice analyzer(rvk::serial::kInvalidPort);
    ASSERT_EQ(analyzer.Attach(list->GetDevice(0)), 0u);
    ASSERT_TRUE(Ctl({"disc", "D", "swap", "blank-cdr"}));
    PollUntil(analyzer, 1, 200);
    analyzer.m_speedIndex = 5; // 40X
    ASSERT_EQ(analyzer.SetSpeed(), 0u);
    uint64_t t0 = rvk::sync::NowMs();
    ASSERT_EQ(analyzer.StartBlankScan(0, 3 * 4500 - 1), 0u);
    EXPECT_LT(rvk::sync::NowMs() - t0, 1000u); // the scan proceeds after the command returns
    uint8_t results[208] = {};
    int entries = 0;
    for (int i = 0; i < 40 && entries < 3; ++i) {
        rvk::sync::SleepMs(500);
        ASSERT_EQ(analyzer.ReadBlankScanResults(results), 0u);
        entries = 0;
        while (entries < 100 && results[8 + 2 * entries] != 0)
            ++entries;
    }
    EXPECT_EQ(entries, 3); // three minutes of 4500 sectors, each a tracking and a focus value
    EXPECT_GE(rvk::sync::NowMs() - t0, 13500u * 1000 / 3000); // 13500 sectors at 3000 a second
    EXPECT_EQ(analyzer.StopScan(), 0u);
}
