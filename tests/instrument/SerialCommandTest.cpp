// The analyzer's serial command bytes, on a pseudo-terminal standing in for its link.
#include "AspiEntryPoints.h"
#include "CRVKDevice.h"
#include "framework/MessageBoxScript.h"
#include "framework/Timers.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

class SerialCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadAspiManager() >> 8, SS_COMP); // the drive takes its buffer from it
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        setenv("RVK_COM1", ptsname(m_master), 1);
        m_port = rvk::serial::OpenPort("COM1");
        ASSERT_NE(m_port, rvk::serial::kInvalidPort);
    }
    void TearDown() override {
        rvk::serial::ClosePort(m_port);
        if (m_master >= 0) close(m_master);
        unsetenv("RVK_COM1");
        rvk::sync::Clock::Instance().SetScale(1);
    }
    // The bytes the analyzer received so far.
    std::string Received() {
        std::string bytes;
        pollfd p{m_master, POLLIN, 0};
        while (poll(&p, 1, 200) == 1 && (p.revents & POLLIN)) {
            char c[64];
            ssize_t n = read(m_master, c, sizeof c);
            if (n <= 0) break;
            bytes.append(c, size_t(n));
        }
        return bytes;
    }

    int m_master = -1;
    rvk::serial::PortHandle m_port = rvk::serial::kInvalidPort;
    rvk::framework::MessageBoxScript boxes;
};

} // namespace

TEST_F(SerialCommandTest, CommandBytesReachTheAnalyzer) {
    CRVKDevice drive(m_port);
    EXPECT_EQ(drive.SendSerialCommand(kAnalyzerStartStream), 0);
    EXPECT_EQ(drive.SendSerialCommand(kAnalyzerPoll), 0);
    EXPECT_EQ(Received(), std::string("\x10\x00", 2));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SerialCommandTest, TrayWithoutWaitReturnsAtOnceAndWithWaitKeepsTimersRunning) {
    rvk::sync::Clock::Instance().SetScale(10);
    CRVKDevice drive(m_port);
    uint64_t t0 = rvk::sync::NowMs();
    EXPECT_EQ(drive.MoveTray(true, true), 0);
    EXPECT_LT(rvk::sync::NowMs() - t0, 1000u);
    EXPECT_EQ(Received(), "\x20");

    int ticks = 0;
    uint32_t timer = rvk::framework::SetTimer(100, [&](uint32_t) { ++ticks; });
    t0 = rvk::sync::NowMs();
    EXPECT_EQ(drive.MoveTray(false, false), 0);
    EXPECT_GE(rvk::sync::NowMs() - t0, 2000u);
    rvk::framework::KillTimer(timer);
    EXPECT_GE(ticks, 5); // served during the 2 s wait
    EXPECT_EQ(Received(), "\x20");
}

TEST_F(SerialCommandTest, AFailedWriteIsReported) {
    CRVKDevice drive(m_port);
    close(m_master); // the link hangs up
    m_master = -1;
    EXPECT_EQ(drive.SendSerialCommand(kAnalyzerPoll), 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"WriteFile Error"}));
}
