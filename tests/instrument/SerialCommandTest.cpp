// The analyzer's serial command bytes, on a pseudo-terminal standing in for its link.
#include "AspiEntryPoints.h"
#include "CRVKDevice.h"
#include "framework/MessageBoxScript.h"
#include "framework/Timers.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "sync/Event.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A byte that cannot go out at once: the link is full, and the write ends by its own time-out,
// by room made while it waits, or not at all before the 500 ms wait is over. Line errors
// (marked by the driver as FF 00 b; FF 00 00 a break) are pending on the port meanwhile.
struct PendingCase {
    const char* name;
    uint32_t writeEndsMs; // the write's own time-out; 0: none
    bool roomMade;        // the analyzer takes what is queued while the byte waits
    bool checkParity;     // parity checking on: a marked byte is a receive-parity error
    std::vector<uint8_t> marked;
    int result;
    std::vector<std::string> texts;
};

TEST_F(SerialCommandTest, PendingWriteEndsByWhatHappensWithinTheWait) {
    namespace serial = rvk::serial;
    const std::vector<uint8_t> frame = {0xFF, 0x00, 0x41}, brk = {0xFF, 0x00, 0x00};
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<PendingCase> cases = {
        {"sent when room is made", 0, true, false, frame, 0, {}},
        {"nothing sent by its time-out", 300, false, false, frame, 1, {}},
        {"pending at the end, no error", 0, false, false, {}, 1, {}},
        {"pending at the end, receive parity only", 0, false, true, frame, 1, {}},
        {"pending at the end, frame error", 0, false, false, frame, 1, {"Tx Error: 8"}},
        {"pending at the end, break and parity",
         0,
         false,
         true,
         join(brk, frame),
         1,
         {"Tx Error: 14"}},
        {"its time-out after the wait's", 700, false, false, frame, 1, {"Tx Error: 8"}},
    };
    CRVKDevice drive(m_port);
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.name);
        rvk::framework::MessageBoxScript script;
        Received();
        uint32_t ignored = 0;
        serial::ClearCommError(m_port, &ignored, nullptr);

        serial::LineSettings line;
        line.baudRate = 38400;
        line.checkParity = c.checkParity;
        ASSERT_TRUE(serial::SetLineSettings(m_port, line));
        // Fill the link: a long write, ended once the analyzer's side takes no more of it.
        ASSERT_TRUE(serial::SetTimeouts(m_port, serial::Timeouts{}));
        std::vector<uint8_t> filler(1 << 20, 'a');
        serial::Overlapped fov;
        ASSERT_EQ(serial::WritePort(m_port, filler.data(), uint32_t(filler.size()), &fov, nullptr),
                  serial::IoResult::Pending);
        for (uint32_t left = 0, stable = 0; stable < 20;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            serial::CommStatus status;
            serial::ClearCommError(m_port, &ignored, &status);
            stable = status.cbOutQue == left ? stable + 1 : 0;
            left = status.cbOutQue;
        }
        ASSERT_TRUE(serial::PurgeComm(m_port, serial::PURGE_TXABORT));
        // The driver may keep a little room it does not announce: taken byte by byte, until a
        // byte has to wait, and that byte dropped.
        serial::Overlapped one;
        for (int round = 0; round < 2; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 65536; ++i) {
                if (serial::WritePort(m_port, "a", 1, &one, nullptr) != serial::IoResult::Completed)
                    break;
            }
            ASSERT_TRUE(serial::PurgeComm(m_port, serial::PURGE_TXABORT));
        }
        // The marks reach the port as sent: the driver no longer doubles FF.
        termios t{};
        ASSERT_EQ(tcgetattr(m_master, &t), 0);
        t.c_iflag &= ~tcflag_t(PARMRK);
        ASSERT_EQ(tcsetattr(m_master, TCSANOW, &t), 0);
        if (!c.marked.empty()) {
            ASSERT_EQ(write(m_master, c.marked.data(), c.marked.size()), ssize_t(c.marked.size()));
            const uint32_t bytes = uint32_t(c.marked.size() / 3);
            uint8_t in[8];
            rvk::sync::Event done;
            serial::Overlapped rov{done.Handle()};
            uint32_t got = 0;
            if (serial::ReadPort(m_port, in, bytes, &rov, &got) == serial::IoResult::Pending) {
                ASSERT_EQ(done.Wait(2000), rvk::sync::WaitResult::Signaled);
                ASSERT_TRUE(serial::GetOverlappedResult(m_port, &rov, &got, false));
            }
            ASSERT_EQ(got, bytes);
        }

        ASSERT_TRUE(serial::SetTimeouts(m_port, serial::Timeouts{0, 0, 0, 0, c.writeEndsMs}));

        std::string taken;
        std::thread analyzer;
        if (c.roomMade)
            analyzer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                char buf[4096];
                for (int i = 0; i < 200 && taken.find('\0') == std::string::npos; ++i) {
                    pollfd p{m_master, POLLIN, 0};
                    if (poll(&p, 1, 10) != 1) continue;
                    const ssize_t n = read(m_master, buf, sizeof buf);
                    if (n > 0) taken.append(buf, size_t(n));
                }
            });
        EXPECT_EQ(drive.SendSerialCommand(kAnalyzerPoll), c.result);
        if (analyzer.joinable()) analyzer.join();
        EXPECT_EQ(script.Texts(), c.texts);
        if (c.roomMade) {
            EXPECT_NE(taken.find('\0'), std::string::npos) << "the byte never came";
        }
    }
}
