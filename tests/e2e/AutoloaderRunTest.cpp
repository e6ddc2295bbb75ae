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

#include "ChildProcess.h"
#include "PdfTools.h"
#include "ProgramRunFixture.h"
#include "TestFileReader.h"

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

    // A program's automated profile: its analyzer port and options of its own.
    struct Program {
        std::string title;
        int port = 1;
        std::string options;
        // The analyzer's serial number, which pairs it with its analog module.
        std::string serial = benches::kAnalyzerSerial;
    };
    // The analyzer D, the plain drive and the loader (`loader` as after "loader"), the
    // emulator on the programs' raised time; the data folder; automated profiles for the
    // programs, each with the options shared and its own.
    void
    StartBench(const std::string& more, const std::string& loader,
               const std::vector<Program>& programs = {{"RVK", 1, "", benches::kAnalyzerSerial}},
               const std::string& options = {}) {
        setenv("RVK_TIME_SCALE", "10", 1);
        StartEmulator(benches::kAdapter + benches::Analyzer("0:0", "letter=D") +
                      benches::PlainDrive("0:1", 'E') + more + benches::Loader(loader));
        unsetenv("RVK_TIME_SCALE");
        std::filesystem::create_directories(DataFolder());
        for (const Program& program : programs)
            WriteProfile(program.title, "[OPTIONS]\nRVKPort=" + std::to_string(program.port) +
                                            "\nAutomation=1\nLoaderPort=3\nAutoSavePrompt=0\n" +
                                            options + program.options +
                                            "[DRIVE]\nRVKSerialNo=" + program.serial + "\n");
        SetEnv("RVK_TRACE", TracePath());
        SetEnv("RVK_TIME_SCALE", "10");
    }
    // The ends of the tests in the trace; a box of the cycle comes before the end of its test
    // is written, so they are waited for a little.
    std::vector<std::string> Ends(size_t atLeast) const {
        for (int i = 0; i < 50 && TraceLines("test ended:").size() < atLeast; ++i)
            std::this_thread::sleep_for(100ms);
        return TraceLines("test ended:");
    }
    // Until each run has shown a box, a run has ended or the bound has passed.
    void WaitForABox(const std::vector<std::pair<ProgramProcess*, std::string>>& runs,
                     std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        const auto waiting = [&] {
            for (const auto& [process, run] : runs)
                if (!process->Running()) return false;
            for (const auto& [process, run] : runs)
                if (Boxes(run).boxes.empty()) return true;
            return false;
        };
        while (std::chrono::steady_clock::now() < deadline && waiting())
            std::this_thread::sleep_for(200ms);
    }
};

// A passing disc to the output bin, a failing one to the reject bin, another passing one, then
// "Out of Discs": three test files, three ends, the bins as the verdicts say, the tray closed.
TEST_F(AutoloaderRunTest, TheInputBinIsEmptiedByTheVerdicts) {
    StartBench("", "model=1 port=3 input=cycle-bad:B1,cycle-good:G2 serves=D");
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    // The operator puts the first disc in; the loader does the rest.
    ASSERT_EQ(emulator->Ctl({"disc", "D", "insert", "cycle-good"}).find("error"),
              std::string::npos);
    WaitForABox({{&rvk, "rvk"}}, 240s);
    ASSERT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_EQ(Boxes("rvk").Texts(), std::vector<std::string>{"Out of Discs"})
        << emulator->Ctl({"loader", "journal"}) << emulator->Ctl({"loader", "show"});

    const std::vector<std::string> ends = Ends(3);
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
// RVK has the analog module: its analog test follows each error-rate test.
class BothProgramsTest : public AutoloaderRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(BothProgramsTest, TheyShareTheLoaderAndEmptyItsBin) {
    StartBench(benches::Module('D', benches::kAnalyzerSerial) +
                   benches::Analyzer("0:2", "letter=F"),
               "model=" + std::to_string(GetParam()) +
                   " port=3 serves=D,F input=cycle-good:G1,cycle-bad:B1,cycle-good:G2,"
                   "cycle-bad:B2",
               {{"RVK", 1, "CDTests=1\nAnalogTests=1\n", benches::kAnalyzerSerial},
                {"RVK2", 2, "", "B67890-0002"}},
               "Append=1\nCSVType=1\nAutoPrintEnable=1\nAutoPrintSummary=1\n");
    const std::string printouts = Dir() + "/printouts";
    std::filesystem::create_directories(printouts);
    SetEnv("RVK_PRINT_TO", printouts);
    // RVK names its files after the discs' volume identifiers.
    ProgramProcess& rvk = Start("rvk", {"/V"}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    ProgramProcess& rvk2 = Start("rvk2", {}, "rvk2");
    ASSERT_TRUE(WaitForInstance(rvk2, "RVK2MainFrame")) << Err("rvk2");
    // The operator starts each analyzer with a disc of its own.
    for (const char* drive : {"D", "F"})
        ASSERT_EQ(emulator->Ctl({"disc", drive, "insert", "cycle-good"}).find("error"),
                  std::string::npos);
    WaitForABox({{&rvk, "rvk"}, {&rvk2, "rvk2"}}, 240s);
    ASSERT_TRUE(rvk.Running()) << Err("rvk");
    ASSERT_TRUE(rvk2.Running()) << Err("rvk2");
    const std::string journal = emulator->Ctl({"loader", "journal"});
    for (const char* run : {"rvk", "rvk2"})
        EXPECT_EQ(Boxes(run).Texts(), std::vector<std::string>{"Out of Discs"}) << run << "\n"
                                                                                << journal;

    const std::vector<std::string> ends = Ends(6);
    EXPECT_EQ(ends.size(), 6u) << journal;
    // Each disc's file, named by the program that tested it, loads back.
    const std::vector<std::string> files = Saved();
    std::vector<std::string> tests;
    for (const std::string& name : files)
        if (name.size() > 4 && name.substr(name.size() - 4) == ".rvk") tests.push_back(name);
    ASSERT_EQ(tests.size(), 6u) << ::testing::PrintToString(files);
    const std::regex byRvk("(CYCLE_GOOD|G1|G2|B1|B2)\\.rvk"),
        byRvk2("RVK2_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.rvk");
    for (const std::string& name : tests) {
        EXPECT_TRUE(std::regex_match(name, byRvk) || std::regex_match(name, byRvk2)) << name;
        std::ifstream in(DataFolder() + "/" + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(rvk::files::ReadTestFile(bytes).Refused, rvk::files::Refusal::None) << name;
    }
    // RVK's tests end with their analog test, passed: one for each of its files.
    const size_t byRvkCount = size_t(std::count_if(
        tests.begin(), tests.end(), [](const std::string& n) { return n.rfind("RVK2_", 0) != 0; }));
    EXPECT_GE(byRvkCount, 1u);
    EXPECT_EQ(size_t(std::count_if(ends.begin(), ends.end(),
                                   [](const std::string& line) {
                                       return line.find("state 0x100") != std::string::npos &&
                                              line.find("analog 2") != std::string::npos;
                                   })),
              byRvkCount)
        << ::testing::PrintToString(ends);
    // One line of the shared text log for each disc, as a CSV reader reads it.
    const test::ChildResult csv =
        test::RunChild({"/usr/bin/python3", "-c",
                        "import csv,sys\n"
                        "rows=[r for r in csv.reader(open(sys.argv[1],newline='')) if r]\n"
                        "print(' '.join(sorted(r[1] for r in rows)))\n"
                        "print(' '.join(sorted(r[14] for r in rows)))",
                        DataFolder() + "/CDTests.txt"});
    std::vector<std::string> stems;
    for (const std::string& name : tests)
        stems.push_back(name.substr(0, name.size() - 4));
    std::sort(stems.begin(), stems.end());
    std::string expected;
    for (const std::string& stem : stems)
        expected += (expected.empty() ? "" : " ") + stem;
    EXPECT_EQ(csv.output, expected + "\nFAIL FAIL PASS PASS PASS PASS\n");
    // One summary printed for each disc, naming its file.
    const std::vector<std::string> pdfs = test::PdfFilesIn(printouts);
    EXPECT_EQ(pdfs.size(), 6u);
    for (const std::string& pdf : pdfs)
        EXPECT_NE(test::PdfText(pdf).find("File:"), std::string::npos) << pdf;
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
        if (line.rfind("op ", 0) == 0) {
            EXPECT_NE(line.find("during=none"), std::string::npos) << line;
        }
}

INSTANTIATE_TEST_SUITE_P(Models, BothProgramsTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Model" + std::to_string(info.param); });

// The loader's and the line's faults in a run: the box that names it, the disc where the
// cycle left it, the tray closed, each copy in one place; the program waits for the operator.
struct FaultCase {
    const char* name;
    int model;
    const char* first; // the disc the operator puts in
    const char* input; // the input bin
    std::vector<std::string> fault;
    const char* box;
    const char* where; // what the loader's show says of the first disc
    const char* status;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoloaderFaultTest : public AutoloaderRunTest,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AutoloaderFaultTest, TheBoxNamesTheFaultAndNothingIsLost) {
    const FaultCase& c = GetParam();
    StartBench("", "model=" + std::to_string(c.model) + " port=3 serves=D input=" + c.input);
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    // The line's fault is there from the first read; the loader's once the test runs (the
    // loader answered at start-up).
    const bool line = c.fault[0] == "serial";
    if (line) {
        ASSERT_EQ(emulator->Ctl(c.fault).find("error"), std::string::npos);
    }
    ASSERT_EQ(emulator->Ctl({"disc", "D", "insert", c.first}).find("error"), std::string::npos);
    if (!line) {
        ASSERT_TRUE(WaitForDriveCommand("D", "16", 60s)) << "the test reserves the drive";
        ASSERT_EQ(emulator->Ctl(c.fault).find("error"), std::string::npos);
    }
    WaitForABox({{&rvk, "rvk"}}, 120s);
    ASSERT_TRUE(rvk.Running()) << Err("rvk");
    const std::string show = emulator->Ctl({"loader", "show"});
    EXPECT_EQ(Boxes("rvk").Texts(), std::vector<std::string>{c.box}) << show;
    // Each test is saved before its cycle's box.
    const size_t saved = Saved().size();
    const std::vector<std::string> ends = Ends(std::max<size_t>(saved, 1));
    ASSERT_GE(ends.size(), 1u);
    EXPECT_NE(ends[0].find(c.status), std::string::npos) << ends[0];
    EXPECT_EQ(saved, ends.size()) << "every test saved";
    std::this_thread::sleep_for(500ms);
    const std::string tray = emulator->Ctl({"tray", "D", "show"});
    EXPECT_EQ(tray.rfind("tray=closed", 0), 0u) << tray;
    const std::string after = emulator->Ctl({"loader", "show"});
    EXPECT_NE(after.find(c.where), std::string::npos) << after;
}

const FaultCase kFaultCases[] = {
    {"SilentLoader",
     1,
     "cycle-good",
     "cycle-good:G1",
     {"loader", "fault", "silent", "on"},
     "Robotic Error",
     "trays D=closed:other",
     "error 2"},
    {"OutputBinFull",
     1,
     "cycle-good",
     "cycle-good:G1",
     {"loader", "fault", "full", "output", "on"},
     "Output Bin Full",
     "trays D=closed:other",
     "error 2"},
    {"DigitOutputBinFull",
     2,
     "cycle-good",
     "cycle-good:G1",
     {"loader", "fault", "full", "output", "on"},
     "Cannot Remove Disc",
     "trays D=closed:other",
     "error 2"},
    // The gripper took the disc from the tray before the reject bin said it was full.
    {"RejectBinFull",
     1,
     "cycle-bad",
     "cycle-good:G1",
     {"loader", "fault", "full", "reject", "on"},
     "Reject Bin Full",
     "gripper=CYCLE BAD",
     "error 3"},
    {"StuckDisc",
     3,
     "cycle-good",
     "cycle-good:G1",
     {"loader", "fault", "stuck", "on"},
     "Cannot Remove Disc",
     "trays D=closed:other",
     "error 2"},
    // The line goes silent midway and stays so: each disc aborted and rejected, the run going on
    // to the end of the bin.
    {"StreamSilencedMidDisc",
     1,
     "cycle-good",
     "cycle-good:G1",
     {"serial", "D", "silent", "from-lba=300"},
     "Out of Discs",
     "reject count=2 capacity=100 discs=cycle-good:G1,CYCLE GOOD",
     "error 4"},
};

INSTANTIATE_TEST_SUITE_P(Faults, AutoloaderFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rvk::e2e
