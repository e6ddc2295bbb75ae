// The launcher started in a folder that holds it and both programs: its text, then both
// programs running on their own after it has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "AdoptedPrograms.h"
#include "ProgramRunFixture.h"

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using LauncherRunTest = ProgramRunFixture;

TEST_F(LauncherRunTest, StartsBothProgramsAndEnds) {
    StartEmulator(benches::kOneAnalyzer);
    const std::string folder = Dir() + "/programs";
    fs::create_directory(folder);
    for (const char* name : {"rvk", "rvk2", "rvklaunch"})
        fs::create_symlink(Program(name), folder + "/" + name);
    const std::string rvk = fs::canonical(Program("rvk"));
    const std::string rvk2 = fs::canonical(Program("rvk2"));
    AdoptedPrograms adopted({rvk, rvk2});

    ProgramOptions options;
    options.path = folder + "/rvklaunch";
    options.argv0 = "./rvklaunch";
    options.cwd = folder;
    options.env = Env("launch");
    options.stdinPath = "/dev/null";
    options.stdoutPath = Dir() + "/launch.out";
    options.stderrPath = ErrPath("launch");
    ProgramProcess launcher(options);
    ASSERT_TRUE(launcher.Started());
    const auto code = launcher.WaitExit(10s);
    ASSERT_TRUE(code.has_value()) << "the launcher waited with no terminal";
    EXPECT_EQ(*code, 0) << Err("launch");
    std::ifstream out(options.stdoutPath, std::ios::binary);
    std::ostringstream text;
    text << out.rdbuf();
    EXPECT_EQ(text.str(), "Launching RVK and RVK2...\n\r");

    // Both claim their instance; RVK takes the analyzer, RVK2 without "2" reports it lacks a
    // second one and runs on.
    EXPECT_TRUE(WaitUntil(
        [&] { return SocketExists("RVKMainFrame") && SocketExists("RVK2MainFrame"); }, 10s))
        << Err("launch");
    EXPECT_TRUE(WaitForDriveCommand("D", "15")) << "RVK never opened the analyzer";
    EXPECT_TRUE(WaitUntil([&] { return !Boxes("launch").boxes.empty(); }, 10s));

    std::set<std::string> running;
    for (const auto& [pid, exe] : adopted.Find())
        running.insert(exe);
    EXPECT_EQ(running, (std::set<std::string>{rvk, rvk2}));
    // Each program runs from the folder it was started in.
    for (const auto& [pid, exe] : adopted.Find())
        EXPECT_EQ(ReadLink("/proc/" + std::to_string(pid) + "/cwd"),
                  fs::canonical(folder).string());

    const BoxLog log = Boxes("launch");
    EXPECT_TRUE(log.malformed.empty()) << log.raw;
    ASSERT_EQ(log.boxes.size(), 1u) << log.raw;
    EXPECT_EQ(log.boxes[0].caption, "RVK2");
    EXPECT_EQ(log.boxes[0].text, "Second RVK Drive Not Found");
}

} // namespace
} // namespace rvk::e2e
