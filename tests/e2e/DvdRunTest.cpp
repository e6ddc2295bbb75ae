// A DVD through the real program as a process: the shipped empty DVD test named on the command
// line, a DVD put in through the emulator's control, read in DVD mode and, with
// automation on, tested by one start of every selected kind in turn (Sum8, Sum1, the drive's
// analog test), saved once as a DVD test file and logged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ProgramRunFixture.h"
#include "YrnFileReader.h"

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DvdRunTest : public ProgramRunFixture {
protected:
    std::string TracePath() const { return Dir() + "/trace.log"; }
    std::string TraceText() const {
        std::ifstream in(TracePath());
        const std::string text(std::istreambuf_iterator<char>(in), {});
        return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }

    // The line the program traces at the end of a test, once there is one.
    std::string EndLine(ProgramProcess& process, std::chrono::seconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end && process.Running()) {
            std::ifstream in(TracePath());
            for (std::string line; std::getline(in, line);)
                if (line.find("test ended:") != std::string::npos) return line;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // Files of that extension anywhere in the run's home.
    std::vector<fs::path> Found(const std::string& name) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(Dir() + "/home"))
            if (entry.path().filename().string().ends_with(name)) found.push_back(entry.path());
        return found;
    }
};

// A short pressed DVD with the demo DVD's kinds of trouble: a PI peak, a PO failure and an
// uncorrectable stretch, and the drive's analog signals. The sanitizers' program reads the
// demo DVD's million sectors three times in some minutes; this one in seconds.
constexpr const char* kShortDvd =
    "disc name=\"RVK DVD SHORT\" medium=dvd-rom\n"
    "track mode1 length=60000\n"
    "parity 0 pi=6 pif=0 po=1 pof=0 uncorrectable=0\n"
    "parity 12000 pi=190 pif=11 po=24 pof=0 uncorrectable=0\n"
    "parity 12512 pi=8 pif=0 po=1 pof=0 uncorrectable=0\n"
    "parity 30000 pi=260 pif=16 po=70 pof=1 uncorrectable=0\n"
    "parity 30256 pi=10 pif=0 po=2 pof=0 uncorrectable=0\n"
    "parity 45000 pi=400 pif=40 po=200 pof=6 uncorrectable=2\n"
    "parity 45384 pi=12 pif=0 po=3 pof=0 uncorrectable=0\n"
    "parity 59999 pi=14 pif=0 po=3 pof=0 uncorrectable=0\n"
    "analog 0 reflectivity=70 i3=0.25 i11=0.62 beta=3.0 jitter=7.5 focus=4 tracking=6\n"
    "analog 400 reflectivity=66 i3=0.23 i11=0.60 beta=5.5 jitter=8.4 focus=7 tracking=9\n";

TEST_F(DvdRunTest, TheShippedDvdTestRunsEveryChosenKindOnADvd) {
    setenv("RVK_TIME_SCALE", "20", 1);
    StartEmulator(benches::kAdapter + benches::Analyzer("0:0", "letter=D") +
                  benches::PlainDrive("0:1", 'E'));
    unsetenv("RVK_TIME_SCALE");
    WriteProfile("RVK", "[OPTIONS]\nRVKPort=1\nAutomation=1\nAutoSavePrompt=0\nAppend=1\n"
                        "CSVType=1\nDVDTests=3\nCDTests=1\nAnalogTests=1\n"
                        "[DRIVE]\nRVKSerialNo=A12345-0001\n");
    // The data folders the operator keeps: test files, and the DVD logs.
    for (const char* folder : {"RVK Data", "YRN Data"})
        fs::create_directories(Dir() + "/home/Documents/" + folder);
    SetEnv("RVK_TRACE", TracePath());
    SetEnv("RVK_TIME_SCALE", "20");
    // "F": automation without the autoloader.
    ProgramProcess& rvk = Start("rvk", {"/F", RVK_SHARE_DIR "/DVD Test.yrn"}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    std::this_thread::sleep_for(1s);
    std::ofstream(Dir() + "/short.disc") << kShortDvd;
    ASSERT_NE(emulator->Ctl({"disc", "D", "insert", Dir() + "/short.disc"}).find("RVK DVD SHORT"),
              std::string::npos);
    const std::string line = EndLine(rvk, 200s);
    ASSERT_FALSE(line.empty()) << Err("rvk") << Boxes("rvk").raw << TraceText()
                               << emulator->Ctl({"log", "D"}).substr(0, 3000);
    EXPECT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_TRUE(Boxes("rvk").boxes.empty()) << Boxes("rvk").raw;

    // Sum8's measure mode over the range, Sum1's over it again, then the analog mode: once each.
    std::istringstream log(emulator->Ctl({"log", "D"}));
    std::string modes;
    for (std::string entry; std::getline(log, entry);)
        if (entry.rfind("cdb=ea15", 0) == 0) modes += entry.substr(4, 20) + " ";
    EXPECT_EQ(modes, "ea150000000000000110 ea150000000000000112 ea151000000000000800 ") << modes;

    // One DVD test file, holding all three kinds, and its row in the DVD log.
    const std::vector<fs::path> files = Found(".yrn");
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const files::YrnFileRead read = files::ReadYrnFile(bytes);
    ASSERT_TRUE(read.File.has_value());
    EXPECT_EQ(read.File->RunKinds, 7u);
    EXPECT_EQ(read.File->DiscId, "RVK_DVD_SHORT"); // the volume's identifier
    EXPECT_EQ(read.File->Points[files::kUncr].size(), 60000u / 256 + 1);
    const std::vector<fs::path> logs = Found("DVDTests.txt");
    ASSERT_EQ(logs.size(), 1u);
    std::ifstream text(logs[0]);
    const std::string rows(std::istreambuf_iterator<char>(text), {});
    EXPECT_EQ(rows.rfind("RVK_DVD_SHORT," + files[0].stem().string() + ",", 0), 0u) << rows;
}

} // namespace
} // namespace rvk::e2e
