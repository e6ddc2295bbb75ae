// The operator's main road with the real program as a process: a disc put in the analyzer
// through the emulator's control, read, tested (the program starts a test on every disc it
// reads when automation is on) at the emulated speed, and graded by the alarm limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ProgramRunFixture.h"

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;

class DiscTestRunTest : public ProgramRunFixture {
protected:
    // The analyzer without a disc, its link on COM1, automation on without an autoloader.
    ProgramProcess& StartOnEmptyDrive(const std::string& options) {
        StartEmulator(benches::kAdapter + benches::Analyzer("0:0", "letter=D") +
                      benches::PlainDrive("0:1", 'E'));
        WriteProfile("RVK", "[OPTIONS]\nRVKPort=1\nAutomation=1\n" + options +
                                "[DRIVE]\nRVKSerialNo=A12345-0001\n");
        SetEnv("RVK_TRACE", TracePath());
        // "F": automation without the autoloader.
        ProgramProcess& rvk = Start("rvk", {"/F"}, "rvk");
        EXPECT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
        return rvk;
    }

    std::string TracePath() const { return Dir() + "/trace.log"; }
    std::string TraceText() const {
        std::ifstream in(TracePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The line the program traces at the end of a test, once there is one.
    std::string EndLine(ProgramProcess& process, std::chrono::seconds bound) {
        std::string found;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (found.empty() && std::chrono::steady_clock::now() < end && process.Running()) {
            std::ifstream in(TracePath());
            for (std::string line; std::getline(in, line);)
                if (line.find("test ended:") != std::string::npos) found = line;
            if (found.empty()) std::this_thread::sleep_for(100ms);
        }
        return found;
    }

    // The program's peak resident memory in kB, from the kernel's figure.
    static long PeakResidentKb(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
};

TEST_F(DiscTestRunTest, TheDemoDiscIsTestedToItsGrade) {
    ProgramProcess& rvk = StartOnEmptyDrive("");
    ASSERT_NE(emulator->Ctl({"disc", "D", "insert", "demo"}).find("disc=\"RVK DEMO\""),
              std::string::npos);
    const std::string line = EndLine(rvk, 180s);
    ASSERT_FALSE(line.empty()) << Err("rvk") << Boxes("rvk").raw;
    // An error-rate test, ended by its worker, passed or failed by the default limits.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("state 0x20 error (\\d+)"))) << line;
    EXPECT_TRUE(m[1] == "2" || m[1] == "3") << line;
    EXPECT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_TRUE(Boxes("rvk").boxes.empty()) << Boxes("rvk").raw;
}

// A whole test of an 80-minute disc at a raised time scale; the program's peak resident
// memory is reported (the figure, not a bound: the sanitizers' build weighs more). Every
// record of the disc must arrive: a stream lost midway ends the test aborted.
TEST_F(DiscTestRunTest, PeakMemoryOverAnEightyMinuteDisc) {
    std::ofstream(Dir() + "/long.disc") << "disc name=\"LONG\" medium=cd-rom\nsession\n"
                                           "track audio length=79:30:00\n"
                                           "errors 0 e11=8 e21=1 e31=0 e12=0 e22=0 e32=0\n";
    SetEnv("RVK_TIME_SCALE", "40");
    setenv("RVK_TIME_SCALE", "40", 1);
    ProgramProcess& rvk = StartOnEmptyDrive("");
    unsetenv("RVK_TIME_SCALE");
    ASSERT_NE(emulator->Ctl({"disc", "D", "insert", Dir() + "/long.disc"}).find("disc=\"LONG\""),
              std::string::npos);
    const std::string line = EndLine(rvk, 600s);
    ASSERT_FALSE(line.empty()) << Err("rvk") << Boxes("rvk").raw;
    EXPECT_NE(line.find("state 0x20 error 2"), std::string::npos) << line << TraceText();
    const long kb = PeakResidentKb(rvk.Pid());
    ASSERT_GT(kb, 0);
    RecordProperty("peak_resident_kb", std::to_string(kb));
    std::printf("peak resident memory over an 80-minute test: %ld kB\n", kb);
}

} // namespace
} // namespace rvk::e2e
