// The program as a process under automation with the emulated autoloader: each disc of the
// input bin is loaded, read, tested, graded, saved and sorted by its verdict until the bin is
// empty, with nobody at the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ProgramRunFixture.h"

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;

class AutoloaderRunTest : public ProgramRunFixture {
protected:
    std::string TracePath() const { return Dir() + "/trace.log"; }
    std::string DataFolder() const { return Dir() + "/home/Documents/RVK Data"; }

    std::vector<std::string> TraceLines(const std::string& what) const {
        std::vector<std::string> lines;
        std::ifstream in(TracePath());
        for (std::string line; std::getline(in, line);)
            if (line.find(what) != std::string::npos) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Saved() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The loader's line for a bin ("bin 1 output count=1 ... discs=..."), from its show.
    std::string BinLine(const std::string& bin) const {
        std::istringstream show(emulator->Ctl({"loader", "show"}));
        for (std::string line; std::getline(show, line);)
            if (line.rfind("bin ", 0) == 0 && line.find(" " + bin + " ") != std::string::npos)
                return line;
        return {};
    }
};

// A passing disc to the output bin, a failing one to the reject bin, another passing one, then
// "Out of Discs": three test files, three ends, the bins as the verdicts say, the tray closed.
TEST_F(AutoloaderRunTest, TheInputBinIsEmptiedByTheVerdicts) {
    // The emulator keeps the programs' time.
    setenv("RVK_TIME_SCALE", "10", 1);
    StartEmulator(benches::kAdapter + benches::Analyzer("0:0", "letter=D") +
                  benches::PlainDrive("0:1", 'E') +
                  benches::Loader("model=1 port=3 input=cycle-bad:B1,cycle-good:G2 serves=D"));
    unsetenv("RVK_TIME_SCALE");
    std::filesystem::create_directories(DataFolder());
    WriteProfile("RVK", "[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\nAutoSavePrompt=0\n"
                        "[DRIVE]\nRVKSerialNo=" +
                            benches::kAnalyzerSerial + "\n");
    SetEnv("RVK_TRACE", TracePath());
    SetEnv("RVK_TIME_SCALE", "10");
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    // The operator puts the first disc in; the loader does the rest.
    ASSERT_EQ(emulator->Ctl({"disc", "D", "insert", "cycle-good"}).find("error"),
              std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (std::chrono::steady_clock::now() < deadline && rvk.Running() &&
           Boxes("rvk").boxes.empty())
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_EQ(Boxes("rvk").Texts(), std::vector<std::string>{"Out of Discs"})
        << emulator->Ctl({"loader", "journal"}) << emulator->Ctl({"loader", "show"});

    const std::vector<std::string> ends = TraceLines("test ended:");
    ASSERT_EQ(ends.size(), 3u) << Boxes("rvk").raw;
    const char* const verdicts[] = {"error 2", "error 3", "error 2"};
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_NE(ends[i].find(verdicts[i]), std::string::npos) << ends[i];
    const std::vector<std::string> files = Saved();
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& name : files)
        EXPECT_TRUE(std::regex_match(name, std::regex("RVK_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.rvk")))
            << name;
    EXPECT_NE(BinLine("output").find("cycle-good:G2"), std::string::npos) << BinLine("output");
    EXPECT_NE(BinLine("reject").find("cycle-bad:B1"), std::string::npos) << BinLine("reject");
    EXPECT_EQ(BinLine("input").find("cycle"), std::string::npos) << BinLine("input");
    EXPECT_NE(emulator->Ctl({"tray", "D", "show"}).find("tray=closed"), std::string::npos);
}

// RVK and RVK2 on their own analyzers share one loader: between them they empty its input bin,
// every disc tested once and sorted by its verdict, their cycles on the loader never overlapping.
TEST_F(AutoloaderRunTest, BothProgramsShareTheLoaderAndEmptyItsBin) {
    setenv("RVK_TIME_SCALE", "10", 1);
    StartEmulator(benches::kAdapter + benches::Analyzer("0:0", "letter=D") +
                  benches::PlainDrive("0:1", 'E') + benches::Analyzer("0:2", "letter=F") +
                  benches::Loader("model=1 port=3 serves=D,F input=cycle-good:G1,cycle-bad:B1,"
                                  "cycle-good:G2,cycle-bad:B2"));
    unsetenv("RVK_TIME_SCALE");
    std::filesystem::create_directories(DataFolder());
    for (const auto& [title, port] : {std::pair{"RVK", 1}, std::pair{"RVK2", 2}})
        WriteProfile(title, "[OPTIONS]\nRVKPort=" + std::to_string(port) +
                                "\nAutomation=1\nLoaderPort=3\nAutoSavePrompt=0\n[DRIVE]\n"
                                "RVKSerialNo=" +
                                benches::kAnalyzerSerial + "\n");
    SetEnv("RVK_TRACE", TracePath());
    SetEnv("RVK_TIME_SCALE", "10");
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    ProgramProcess& rvk2 = Start("rvk2", {}, "rvk2");
    ASSERT_TRUE(WaitForInstance(rvk2, "RVK2MainFrame")) << Err("rvk2");
    // The operator starts each analyzer with a disc of its own.
    for (const char* drive : {"D", "F"})
        ASSERT_EQ(emulator->Ctl({"disc", drive, "insert", "cycle-good"}).find("error"),
                  std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (std::chrono::steady_clock::now() < deadline && rvk.Running() && rvk2.Running() &&
           (Boxes("rvk").boxes.empty() || Boxes("rvk2").boxes.empty()))
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(rvk.Running()) << Err("rvk");
    ASSERT_TRUE(rvk2.Running()) << Err("rvk2");
    const std::string journal = emulator->Ctl({"loader", "journal"});
    for (const char* run : {"rvk", "rvk2"})
        EXPECT_EQ(Boxes(run).Texts(), std::vector<std::string>{"Out of Discs"}) << run << "\n"
                                                                                << journal;

    EXPECT_EQ(TraceLines("test ended:").size(), 6u) << journal;
    EXPECT_EQ(Saved().size(), 6u);
    const std::string output = BinLine("output"), reject = BinLine("reject");
    for (const char* label : {"G1", "G2"})
        EXPECT_NE(output.find(std::string("cycle-good:") + label), std::string::npos) << output;
    for (const char* label : {"B1", "B2"})
        EXPECT_NE(reject.find(std::string("cycle-bad:") + label), std::string::npos) << reject;
    EXPECT_EQ(BinLine("input").find("cycle"), std::string::npos) << BinLine("input");
    // Each copy in one place only.
    for (const char* label : {"G1", "G2", "B1", "B2"}) {
        const std::string show = emulator->Ctl({"loader", "show"});
        size_t count = 0;
        for (size_t at = show.find(std::string(":") + label); at != std::string::npos;
             at = show.find(std::string(":") + label, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << label << "\n" << show;
    }
    // No operation of one program while the other's was under way.
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("op ", 0) == 0)
            EXPECT_NE(line.find("during=none"), std::string::npos) << line;
}

} // namespace
} // namespace rvk::e2e
