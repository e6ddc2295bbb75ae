// Test files given to the real program: opened from the desktop, which starts a second copy
// that hands the file to the running one, and named on the command line at start-up, where a
// file the program refuses ends it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "AdoptedPrograms.h"
#include "ProgramRunFixture.h"
#include "TestFileWriter.h"

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kGio = "/usr/bin/gio";
// READ TOC: the program has found the disc and reads it.
constexpr const char* kReadToc = "43";

class FileOpenRunTest : public ProgramRunFixture {
protected:
    // A test file as the program stores one, or its first `keep` bytes.
    static std::vector<uint8_t> TestFileBytes(std::size_t keep = SIZE_MAX) {
        files::TestFile file;
        file.AnalyzerId = benches::kAnalyzerSerial;
        file.DiscId = "RVK DEMO";
        std::vector<uint8_t> bytes = *files::WriteTestFile(file);
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    }

    // Another program's file under the program's extension: a document of text.
    static std::vector<uint8_t> ForeignBytes() {
        const std::string head = "%PDF-1.4\n";
        std::vector<uint8_t> bytes(4096, ' ');
        std::copy(head.begin(), head.end(), bytes.begin());
        return bytes;
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = Dir() + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // RVK on the demo bench, its disc found: the test is ready, the tray closed.
    ProgramProcess& StartOnDemoDisc(const std::vector<std::string>& args, const std::string& run) {
        StartEmulator(benches::kOneAnalyzer);
        ProgramProcess& rvk = Start("rvk", args, run);
        EXPECT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err(run);
        EXPECT_TRUE(WaitForDriveCommand("D", kReadToc, 20s)) << Err(run);
        return rvk;
    }

    bool TrayOpen() const {
        return emulator->Ctl({"tray", "D", "show"}).rfind("tray=open", 0) == 0;
    }

    // Until the running program has closed the ready test, which opens the tray.
    bool WaitForTrayOpen(ProgramProcess& rvk) {
        WaitUntil([&] { return TrayOpen() || !rvk.Running(); }, 15s);
        return TrayOpen();
    }
};

// The desktop's open command finds the handler the program registered at its start, and the
// second copy it starts hands the file over and ends; the running one closes its test and
// opens the file, and reads the next one handed over too, refusing it with its box.
TEST_F(FileOpenRunTest, DesktopOpenHandsTheFileToTheRunningProgram) {
    if (access(kGio, X_OK) != 0) GTEST_SKIP() << kGio << " is not installed (libglib2.0-bin)";
    // The copies the desktop starts are no children of ours: they are adopted to be seen ending.
    AdoptedPrograms adopted({fs::canonical(Program("rvk")).string()});
    ProgramProcess& rvk = StartOnDemoDisc({}, "rvk");
    ASSERT_FALSE(TrayOpen());

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> boxes; // the running program's, from its start
    } cases[] = {
        {"t1.rvk", TestFileBytes(), {}},
        {"foreign.rvk", ForeignBytes(), {"Wrong File Type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = "gio-" + fs::path(c.name).stem().string();
        ProgramOptions options;
        options.path = kGio;
        options.args = {"open", WriteFile(c.name, c.bytes)};
        options.env = Env(run);
        options.stdoutPath = Dir() + "/" + run + ".out";
        options.stderrPath = ErrPath(run);
        ProgramProcess opener(options);
        ASSERT_TRUE(opener.Started());
        const auto code = opener.WaitExit(20s);
        ASSERT_TRUE(code.has_value()) << "gio open did not end";
        ASSERT_EQ(*code, 0) << Err(run);

        // The second copy ends once its file is taken, without a box.
        std::vector<AdoptedPrograms::Ended> ended;
        WaitUntil(
            [&] {
                for (const auto& e : adopted.ReapEnded({rvk.Pid()}))
                    ended.push_back(e);
                return !ended.empty() && adopted.Find().size() == 1;
            },
            15s);
        ASSERT_EQ(ended.size(), 1u) << Err(run);
        EXPECT_EQ(ended[0].name, "rvk");
        EXPECT_EQ(ended[0].code, 0) << Err(run);
        EXPECT_TRUE(Boxes(run).raw.empty()) << Boxes(run).raw;

        // The ready test was closed, which opens the tray, and the file read.
        EXPECT_TRUE(WaitForTrayOpen(rvk)) << Err("rvk");
        if (!c.boxes.empty()) EXPECT_TRUE(WaitForBoxes(rvk, "rvk", c.boxes.size()));
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(Boxes("rvk").Texts(), c.boxes) << Boxes("rvk").raw;
        // One program runs on, its instance kept.
        const auto running = adopted.Find();
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0].first, rvk.Pid());
        EXPECT_TRUE(rvk.Running()) << Err("rvk");
        EXPECT_TRUE(SocketExists("RVKMainFrame"));
    }
}

// A file named at start-up: one the program refuses shows its box and ends the program; one
// it reads opens, and the program runs on.
TEST_F(FileOpenRunTest, FileNamedAtStartUp) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal; // nullptr: opened
    } cases[] = {
        {"cut.rvk", TestFileBytes(1000), "Unexpected file format."},
        {"foreign.rvk", ForeignBytes(), "Wrong File Type"},
        // Last: the run that is ended leaves its socket behind.
        {"t1.rvk", TestFileBytes(), nullptr},
    };
    StartEmulator(benches::kOneAnalyzer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = fs::path(c.name).stem();
        ProgramProcess& rvk = Start("rvk", {WriteFile(c.name, c.bytes)}, run);
        if (!c.refusal) {
            ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err(run);
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(rvk.Running()) << Err(run);
            EXPECT_TRUE(Boxes(run).raw.empty()) << Boxes(run).raw;
            EXPECT_EQ(rvk.Stop(), 128 + SIGTERM);
            continue;
        }
        const auto code = rvk.WaitExit(20s);
        ASSERT_TRUE(code.has_value()) << "it did not end";
        EXPECT_EQ(*code, 0) << Err(run);
        const BoxLog log = Boxes(run);
        EXPECT_TRUE(log.malformed.empty()) << log.raw;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.refusal}) << log.raw;
        EXPECT_FALSE(SocketExists("RVKMainFrame"));
    }
}

} // namespace
} // namespace rvk::e2e
