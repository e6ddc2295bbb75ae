// The emulator process with a loader on its bench: the port published beside the analyzer's
// link, the control commands, and the analyzer's tray byte moving the tray the loader fills.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Benches.h"
#include "EmulatorProcess.h"
#include "serial/Serial.h"

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

const std::string kBench = benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D") +
                           "loader model=1 port=3 input=audio,data move-ms=100\n";

bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

serial::PortHandle OpenLine(const char* name, serial::Parity parity) {
    serial::PortHandle port = serial::OpenPort(name);
    if (port == serial::kInvalidPort) return port;
    serial::LineSettings line;
    line.baudRate = 38400;
    line.parity = parity;
    serial::Timeouts t;
    t.ReadTotalTimeoutConstant = 10000;
    if (!serial::SetLineSettings(port, line) || !serial::SetTimeouts(port, t)) {
        serial::ClosePort(port);
        return serial::kInvalidPort;
    }
    return port;
}

bool SendByte(serial::PortHandle port, char byte) {
    uint32_t n = 0;
    return serial::WritePort(port, &byte, 1, nullptr, &n) == serial::IoResult::Completed && n == 1;
}

TEST(LoaderProcess, LoadsIntoTheTrayTheAnalyzerLinkOpened) {
    EmulatorProcess emulator(kBench);
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    serial::PortHandle analyzer = OpenLine("COM1", serial::Parity::Mark);
    serial::PortHandle loader = OpenLine("COM3", serial::Parity::None);
    ASSERT_NE(analyzer, serial::kInvalidPort);
    ASSERT_NE(loader, serial::kInvalidPort);

    ASSERT_TRUE(SendByte(analyzer, 0x20));
    ASSERT_TRUE(Eventually([&] {
        return emulator.Ctl({"tray", "D", "show"}).find("tray=open") != std::string::npos;
    }));
    ASSERT_TRUE(SendByte(loader, 'I'));
    char reply = 0;
    uint32_t n = 0;
    ASSERT_EQ(serial::ReadPort(loader, &reply, 1, nullptr, &n), serial::IoResult::Completed);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(reply, 'X');
    ASSERT_TRUE(SendByte(analyzer, 0x20));
    EXPECT_TRUE(Eventually([&] {
        std::string disc = emulator.Ctl({"disc", "D", "show"});
        return disc.find("tray=closed") != std::string::npos &&
               disc.find("disc=\"none\"") == std::string::npos;
    }));
    std::string show = emulator.Ctl({"loader", "show"});
    EXPECT_NE(show.find("bin 2 input count=1"), std::string::npos) << show;
    EXPECT_NE(show.find("last=I"), std::string::npos) << show;
    EXPECT_EQ(emulator.Ctl({"loader", "fault", "bogus"}), "error unknown loader fault 'bogus'");
    serial::ClosePort(analyzer);
    serial::ClosePort(loader);
}

TEST(LoaderProcess, RefusesAPortAnAnalyzerUses) {
    EmulatorProcess emulator(benches::kPlainAdapter + benches::Analyzer("0:0", "") +
                             "loader model=1 port=1\n");
    EXPECT_FALSE(emulator.Started());
    EXPECT_NE(emulator.StartError().find("loader port COM1 is an analyzer's link"),
              std::string::npos)
        << emulator.StartError();
}

} // namespace
} // namespace rvk::emulator
