// The real programs started as processes: a second start, both programs side by side, and
// start-ups that end or go on without a manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ProgramRunFixture.h"

#ifndef RVK_TEST_MANAGERS_DIR
#error "RVK_TEST_MANAGERS_DIR names the folder of the test managers"
#endif

namespace rvk::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using ProgramRunTest = ProgramRunFixture;

// Once start-up has opened the analyzer (its mode select), only the module search is left.
constexpr const char* kModeSelect = "15";

// One row per program. className serves twice: it is what the test waits for to know the instance
// is up, and the name under which its socket must still exist afterwards. refusal is the whole
// text of the expected box, compared exactly.
struct InstanceCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* className;
    const char* refusal;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const InstanceCase& c, std::ostream* out) {
    *out << c.name;
}

class SecondStartTest : public ProgramRunFixture,
                        public ::testing::WithParamInterface<InstanceCase> {};

// Starts the same program twice with the same arguments. The first must be fully up before the
// second starts, or the two would race for the claim and either could be the one refused.
TEST_P(SecondStartTest, IsRefusedAndTheFirstRunsOn) {
    const InstanceCase& c = GetParam();
    StartEmulator(benches::kOneAnalyzer);
    ProgramProcess& first = Start(c.program, c.args, "first");
    ASSERT_TRUE(WaitForInstance(first, c.className)) << Err("first");
    // Waiting for the mode select as well as the instance means the first program already holds
    // its analyzer when the second start comes.
    ASSERT_TRUE(WaitForDriveCommand("D", kModeSelect)) << Err("first");

    ProgramProcess& second = Start(c.program, c.args, "second");
    // An empty result means the ten seconds ran out, so it is asserted on before the code is read.
    // Being refused is an orderly end: the exit code is 0.
    const auto code = second.WaitExit(10s);
    ASSERT_TRUE(code.has_value()) << "the second start did not end";
    EXPECT_EQ(*code, 0) << Err("second");
    const BoxLog log = Boxes("second");
    EXPECT_TRUE(log.malformed.empty()) << log.raw;
    // Asserted, not just expected, because the next checks index boxes[0].
    ASSERT_EQ(log.boxes.size(), 1u) << log.raw;
    EXPECT_EQ(log.boxes[0].text, c.refusal);
    // Masking compares the icon bits alone, so other bits in the box type, such as its buttons, do
    // not matter here.
    EXPECT_EQ(log.boxes[0].type & kIconMask, kIconStop);

    // The refused start leaves the first one's claim and socket alone.
    EXPECT_TRUE(first.Running()) << Err("first");
    EXPECT_TRUE(SocketExists(c.className));
    EXPECT_TRUE(Boxes("first").boxes.empty()) << Boxes("first").raw;
}

// The bench has a single analyzer, so rvk2 gets "/2" to use that one. Without the switch it
// reports "Second RVK Drive Not Found", as a later test shows, and the wait for a mode select on D
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Programs, SecondStartTest,
    ::testing::Values(InstanceCase{"rvk", "rvk", {}, "RVKMainFrame", "RVK is already running"},
                      InstanceCase{
                          "rvk2", "rvk2", {"/2"}, "RVK2MainFrame", "RVK2 is already running"}),
    [](const auto& info) { return std::string(info.param.name); });

// What another user or a redirection put where the claim to run once is kept: the program
// cannot make sure it is the only one on its analyzer, says where and why, and ends.
TEST_F(ProgramRunTest, SquattedClaimEndsStartUp) {
    // The numeric value goes into both the trace and the run name: LockALink is 3, so its run is
    // "squat3". Reordering the values renames the runs but changes no check.
    enum class Squat { OtherUsersFolder, FolderALink, FolderOpenToOthers, LockALink, LockAFolder };
    const struct {
        Squat squat;
        const char* cause;
    } cases[] = {
        {Squat::OtherUsersFolder, " belongs to another user (uid 65534)"},
        {Squat::FolderALink, " is a symbolic link, not a folder"},
        {Squat::FolderOpenToOthers, " is open to other users (mode 0755)"},
        {Squat::LockALink, "RVKMainFrame.lock in the folder %F is a symbolic link"},
        {Squat::LockAFolder, "RVKMainFrame.lock in the folder %F is a folder"},
    };
    // The folder that holds the lock file. Each case puts something different here before the
    // program starts.
    const std::string folder = RuntimeDir() + "/rvk";
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.squat));
        std::error_code ec;
        // Every case starts from no folder at all, otherwise mkdir or symlink would fail on what
        // the previous case left. For the linked folder this removes the link and not the folder
        // it points to.
        fs::remove_all(folder, ec);
        switch (c.squat) {
        case Squat::OtherUsersFolder:
            // Without root this case is skipped and the loop goes on with the other four.
            if (geteuid() != 0) continue; // only root can give a folder away
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            // The number must match the uid in this case's expected text.
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            break;
        case Squat::FolderALink:
            // The link leads to a real folder, so the refusal has to come from the link itself and
            // not from a missing target.
            fs::create_directory(Dir() + "/elsewhere", ec);
            ASSERT_EQ(symlink((Dir() + "/elsewhere").c_str(), folder.c_str()), 0);
            break;
        case Squat::FolderOpenToOthers:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            // mkdir's mode is cut down by the umask, so chmod sets exactly the 0755 that the
            // expected text quotes.
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
            break;
        case Squat::LockALink:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            // The lock's folder is in order here, so only the lock's own path can be refused. The
            // target is not created by this test.
            ASSERT_EQ(
                symlink((Dir() + "/planted").c_str(), (folder + "/RVKMainFrame.lock").c_str()), 0);
            break;
        case Squat::LockAFolder:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((folder + "/RVKMainFrame.lock").c_str(), 0700), 0);
            break;
        }
        std::string cause = c.cause;
        // Fills in the folder, known only at run time: "RVKMainFrame.lock in the folder %F is a
        // folder" becomes "... in the folder <RuntimeDir>/rvk is a folder". Causes without %F stay
        // as they are.
        if (const auto at = cause.find("%F"); at != std::string::npos) cause.replace(at, 2, folder);
        // A run name for each case keeps its box log apart from the others', so the count of one
        // box below holds for this start alone.
        const std::string run = "squat" + std::to_string(static_cast<int>(c.squat));
        // No emulator runs and no manager is on offer, a state in which rvk otherwise shows two
        // boxes and runs on. A single box and an exit therefore show that the claim is checked
        // first.
        ProgramProcess& process =
            Start("rvk", {}, run, std::string(RVK_TEST_MANAGERS_DIR) + "/missing");
        const auto code = process.WaitExit(10s);
        ASSERT_TRUE(code.has_value()) << "it did not end";
        const BoxLog log = Boxes(run);
        ASSERT_EQ(log.boxes.size(), 1u) << log.raw;
        const std::string& text = log.boxes[0].text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(text.rfind("RVK cannot start: ", 0), 0u) << text;
        EXPECT_NE(text.find(folder), std::string::npos) << text;
        EXPECT_NE(text.find(cause), std::string::npos) << text;
        EXPECT_EQ(log.boxes[0].type & kIconMask, kIconStop);
        // A program that could not make its claim must not leave a socket behind.
        EXPECT_FALSE(SocketExists("RVKMainFrame"));
    }
}

// Starts the programs one after the other and expects neither to end nor to show a box.
TEST_F(ProgramRunTest, BothProgramsRunSideBySide) {
    // Each program on its own analyzer and its own link: RVK the lower letter, RVK2 the higher.
    StartEmulator(benches::kTwoAnalyzers);
    // Done before rvk2 starts, so that it opens port 2 and not the link rvk uses.
    SetAnalyzerPort("RVK2", 2);
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    // rvk2 is not running yet, so this mode select on D can only be rvk's.
    ASSERT_TRUE(WaitForDriveCommand("D", kModeSelect)) << Err("rvk");

    ProgramProcess& rvk2 = Start("rvk2", {}, "rvk2");
    ASSERT_TRUE(WaitForInstance(rvk2, "RVK2MainFrame")) << Err("rvk2");
    EXPECT_TRUE(WaitForDriveCommand("F", kModeSelect)) << "RVK2 never opened its analyzer";
    // Gives a late box or a late exit time to happen; without the pause the checks below could
    // pass too early.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_TRUE(rvk2.Running()) << Err("rvk2");
    // The raw log is checked instead of the parsed boxes, so even a malformed entry fails the
    // test.
    for (const char* run : {"rvk", "rvk2"}) {
        const BoxLog log = Boxes(run);
        EXPECT_TRUE(log.raw.empty()) << run << ":\n" << log.raw;
    }
}

// Both programs on one analyzer ("2") and one link: the link stays the first program's, also
// for a privileged user; the second is told and runs on without it.
TEST_F(ProgramRunTest, OneLinkServesOneProgram) {
    // The only analyzer is on D, and rvk is seen opening it before rvk2 starts. That makes rvk the
    // first holder of the link.
    StartEmulator(benches::kOneAnalyzer);
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");
    ASSERT_TRUE(WaitForDriveCommand("D", kModeSelect)) << Err("rvk");

    ProgramProcess& rvk2 = Start("rvk2", {"/2"}, "rvk2");
    // Waits for both expected boxes, then a second longer, so that a third box would show up in
    // the exact comparison below.
    ASSERT_TRUE(WaitForBoxes(rvk2, "rvk2", 2)) << Err("rvk2");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(rvk2.Running()) << Err("rvk2");
    EXPECT_TRUE(rvk.Running()) << Err("rvk");
    EXPECT_EQ(Boxes("rvk2").Texts(),
              (std::vector<std::string>{"Cannot Open COM Port", "Port Open Failed!"}));
    EXPECT_TRUE(Boxes("rvk").raw.empty()) << Boxes("rvk").raw;
}

// With one analyzer and no "/2", rvk2 finds no second drive. It reports that once and stays up
// with its socket in place; rvk is not disturbed.
TEST_F(ProgramRunTest, SecondProgramWithoutTheSwitchNeedsTwoAnalyzers) {
    StartEmulator(benches::kOneAnalyzer);
    ProgramProcess& rvk = Start("rvk", {}, "rvk");
    ASSERT_TRUE(WaitForInstance(rvk, "RVKMainFrame")) << Err("rvk");

    ProgramProcess& rvk2 = Start("rvk2", {}, "rvk2");
    ASSERT_TRUE(WaitForBoxes(rvk2, "rvk2", 1)) << Err("rvk2");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(rvk2.Running()) << Err("rvk2");
    EXPECT_TRUE(SocketExists("RVK2MainFrame"));
    EXPECT_TRUE(rvk.Running()) << Err("rvk");
    const BoxLog log = Boxes("rvk2");
    EXPECT_TRUE(log.malformed.empty()) << log.raw;
    // Comparing the whole list checks the text and, at the same time, that there was exactly one
    // box.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Second RVK Drive Not Found"});
    for (const LoggedBox& box : log.boxes)
        EXPECT_EQ(box.type & kIconMask, kIconStop);
}

// Unlike a missing manager, a wrong one ends the program after one box, with exit code 0. Both
// programs must behave alike.
TEST_F(ProgramRunTest, WrongManagerEndsTheProgram) {
    for (const char* program : {"rvk", "rvk2"}) {
        SCOPED_TRACE(program);
        const std::string run = std::string(program) + "-wrong";
        ProgramProcess& process =
            Start(program, {}, run, std::string(RVK_TEST_MANAGERS_DIR) + "/wrong");
        const auto code = process.WaitExit(10s);
        ASSERT_TRUE(code.has_value()) << "it did not end";
        EXPECT_EQ(*code, 0) << Err(run);
        const BoxLog log = Boxes(run);
        ASSERT_EQ(log.boxes.size(), 1u) << log.raw;
        EXPECT_TRUE(log.malformed.empty()) << log.raw;
        EXPECT_EQ(log.boxes[0].text, "Wrong ASPI Manager\n\rProgram Will Exit");
        EXPECT_EQ(log.boxes[0].type & kIconMask, kIconStop);
        // In the raw log the line breaks inside a box text are written as the characters \n and
        // \r, so one box stays on one line. The text follows a tab and a real newline ends the
        // entry.
        EXPECT_NE(log.raw.find("\tWrong ASPI Manager\\n\\rProgram Will Exit\n"), std::string::npos)
            << log.raw;
    }
}

TEST_F(ProgramRunTest, NoManagerIsReportedAndTheProgramRunsOn) {
    // No emulator: nothing on the library path offers a manager.
    ProgramProcess& process =
        Start("rvk", {}, "missing", std::string(RVK_TEST_MANAGERS_DIR) + "/missing");
    // The second box comes from the drive search, so waiting for two shows that start-up went on
    // after the first report.
    ASSERT_TRUE(WaitForBoxes(process, "missing", 2)) << Err("missing") << Boxes("missing").raw;
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(process.Running()) << Err("missing");
    EXPECT_TRUE(SocketExists("RVKMainFrame"));
    const BoxLog log = Boxes("missing");
    EXPECT_TRUE(log.malformed.empty()) << log.raw;
    // The order matters: the manager's error comes first, then the missing drive. It is asserted
    // because boxes[0] is read next.
    ASSERT_EQ(log.Texts(),
              (std::vector<std::string>{"No SCSI adapters found.", "No RVK Drive Found"}));
    EXPECT_EQ(log.boxes[0].caption, "ASPI Error");
    for (const LoggedBox& box : log.boxes)
        EXPECT_EQ(box.type & kIconMask, kIconStop);
}

} // namespace
} // namespace rvk::e2e
