#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "CSpreadSheet.h"
#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "TextLog.h"
#include "Wk1Log.h"
#include "framework/AtomicReplace.h"
#include "framework/DocumentsFolder.h"
#include "framework/LockedFile.h"
#include "framework/MessageBoxScript.h"
#include "framework/WaitBox.h"
#include "framework/WaitBoxScript.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace logs = rvk::logs;
namespace test = rvk::test;

namespace {

// An environment variable set for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old, m_had = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(LogFiles, DocumentsFolderFromEnvironmentUserDirsOrHome) {
    test::TempFolder home;
    home.AddFolder(".config");
    ScopedEnv h("HOME", home.Path().c_str());
    ScopedEnv c("XDG_CONFIG_HOME", nullptr);
    {
        ScopedEnv d("XDG_DOCUMENTS_DIR", "relative/ignored");
        EXPECT_EQ(fw::DocumentsFolder(), home.Path() + "/Documents");
        home.AddFile(
            ".config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n");
        EXPECT_EQ(fw::DocumentsFolder(true), home.Path() + "/Papers");
        struct stat st {};
        EXPECT_EQ(stat((home.Path() + "/Papers").c_str(), &st), 0);
    }
    const std::string own = home.Path() + "/own/docs";
    ScopedEnv d("XDG_DOCUMENTS_DIR", own.c_str());
    EXPECT_EQ(fw::DocumentsFolder(true), own);
    struct stat st {};
    EXPECT_TRUE(stat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TEST(LogFiles, ReplaceKeepsTheModeAndFollowsTheLink) {
    test::TempFolder dir;
    dir.AddFolder("real");
    dir.AddFile("real/log.wk1", "old");
    chmod(dir.File("real/log.wk1").c_str(), 0640);
    dir.AddSymlink("link.wk1", "real/log.wk1");
    ASSERT_TRUE(fw::ReplaceFile(dir.File("link.wk1"), "new bytes"));
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("link.wk1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.File("real/log.wk1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadBytes(dir.File("real/log.wk1")), "new bytes");
    // Nothing else is left beside it.
    EXPECT_EQ(test::RunChild({"/bin/ls", "-A", dir.File("real")}).output, "log.wk1\n");

    // Through a lock: the new file is the one held.
    fw::LockedFile held;
    ASSERT_TRUE(held.Open(dir.File("link.wk1"), false));
    ASSERT_TRUE(held.Replace("third"));
    fw::LockedFile other;
    EXPECT_FALSE(other.Open(dir.File("real/log.wk1"), false, 0));
    EXPECT_TRUE(other.Busy());
    held.Close();
    EXPECT_TRUE(other.Open(dir.File("real/log.wk1"), false, 0));
}

TEST(LogFiles, LockHeldElsewhereIsWaitedForThenTheLogFails) {
    test::TempFolder dir;
    const logs::Wk1LogFile log{dir.Path(), "CDTests.wk1", 35, {"Disc ID"}};
    ASSERT_TRUE(logs::AppendWk1Line(log, {logs::Wk1Cell::Label("first")}));
    const std::string path = dir.File("CDTests.wk1");
    const std::string before = test::Sha1(path);

    fw::LockedFile other; // another program's hold: its own open file description
    ASSERT_TRUE(other.Open(path, false));
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const double scale = clock.Scale();
    clock.SetScale(200);
    fw::MessageBoxScript boxes;
    const uint64_t start = clock.Milliseconds();
    EXPECT_FALSE(logs::AppendWk1Line(log, {logs::Wk1Cell::Label("second")}));
    EXPECT_FALSE(logs::AppendTextLine({dir.Path(), "CDTests.wk1"}, {"x"}));
    const uint64_t waited = clock.Milliseconds() - start;
    clock.SetScale(scale);
    EXPECT_GE(waited, 2 * fw::kFileLockWaitMs);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Cannot Open CDTests.wk1", "Cannot Open CDTests.wk1"}));
    EXPECT_EQ(test::Sha1(path), before);
    other.Close();
    EXPECT_TRUE(logs::AppendWk1Line(log, {logs::Wk1Cell::Label("third")}));
}

TEST(LogFiles, TwoProgramsAppendingLoseNoLine) {
    test::TempFolder dir;
    {
        test::ChildProcess a(LOGS_CHILD, {dir.Path(), "100", "a"});
        test::ChildProcess b(LOGS_CHILD, {dir.Path(), "100", "b"});
        EXPECT_EQ(a.Wait(), 0);
        EXPECT_EQ(b.Wait(), 0);
    }
    int labels = 0;
    for (const std::string& record : test::Wk1Records(dir.File("CDTests.wk1")))
        if (record.rfind("LABEL ", 0) == 0 && record.find(" 0 255 ") != std::string::npos &&
            record.rfind("LABEL 0 ", 0) != 0)
            ++labels;
    EXPECT_EQ(labels, 200);
    const std::string text = test::ReadBytes(dir.File("CDTests.txt"));
    int lines = 0;
    for (size_t at = 0; (at = text.find(",1\r\n\r", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 200);
    EXPECT_EQ(text.size(), 2 * (10 * 7 + 90 * 8u)); // "a0,1" CR LF CR ... "b99,1" CR LF CR
    logs::CSpreadSheet workbook(dir.File("CDTests.xls"), "CDTests", false);
    EXPECT_EQ(workbook.GetTotalRows(), 201); // the titles and 200 rows
}

TEST(LogFiles, WaitBoxIsRecordedForItsLifetime) {
    fw::WaitBoxScript script;
    {
        fw::WaitBox box("Saving CDTests.xls... Please Wait");
        EXPECT_TRUE(script.IsOpen());
    }
    EXPECT_FALSE(script.IsOpen());
    EXPECT_EQ(script.Events(),
              (std::vector<std::string>{"open Saving CDTests.xls... Please Wait", "close"}));
}
