// The installation command, run as a process: from a pipe (scripted installs) and on a real
// terminal, where nothing typed may be echoed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "MainFrameSettings.h"
#include "SettingsPassword.h"
#include "framework/Profile.h"

namespace fs = std::filesystem;
using rvk::framework::Profile;
using rvk::shell::MainFrameSettings;
using rvk::shell::SettingsPassword;
using namespace rvk::test;

namespace {

class SetPasswordTool : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rvk-setpw-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    void ExecTool(const std::vector<std::string>& args) {
        setenv("RVK_PROFILE_DIR", dir.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(RVK_SETPASSWORD)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(RVK_SETPASSWORD, argv.data());
        _exit(127);
    }

    // Input through a pipe; stderr and stdout collected.
    ChildResult RunPiped(const std::vector<std::string>& args, const std::string& input,
                         bool unprivileged = false) {
        setenv("RVK_PROFILE_DIR", dir.c_str(), 1);
        std::vector<std::string> command{RVK_SETPASSWORD};
        command.insert(command.end(), args.begin(), args.end());
        return RunChild(command, input, unprivileged);
    }

    std::string Stored(const std::string& title) {
        return Profile(title, dir).GetProfileString("OPTIONS", "PASSWORD", "<missing>");
    }
    std::string FileText(const std::string& title) {
        std::ifstream in(dir + "/" + title + ".ini");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
};

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SetPasswordTool, SetsAProtectedPasswordAndKeepsTheOtherSettings) {
    {
        Profile p("RVK2", dir);
        p.WriteProfileInt("OPTIONS", "RVKPort", 3);
        ASSERT_TRUE(p.Flush());
    }
    ChildResult r = RunPiped({"RVK2"}, "Tr1cky Pass\nTr1cky Pass\n");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("Tr1cky"), std::string::npos);
    const std::string stored = Stored("RVK2");
    EXPECT_TRUE(SettingsPassword::IsProtected(stored)) << stored;
    EXPECT_EQ(stored.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u);
    EXPECT_TRUE(SettingsPassword::Verify(stored, "Tr1cky Pass"));
    EXPECT_FALSE(SettingsPassword::Verify(stored, "tr1cky pass"));
    EXPECT_EQ(FileText("RVK2").find("Tr1cky"), std::string::npos);
    EXPECT_EQ(Profile("RVK2", dir).GetProfileInt("OPTIONS", "RVKPort", 0), 3);
    EXPECT_EQ(Stored("RVK"), "<missing>"); // the other program is untouched
}

TEST_F(SetPasswordTool, RefusesAMismatchAnEmptyPasswordAndCommandLinePasswords) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
    };
    const Case cases[] = {
        {{"RVK"}, "one\ntwo\n", 1},   {{"RVK"}, "one\n", 1},
        {{"RVK"}, "\n\n", 1},         {{"RVK"}, "", 1},
        {{"RVK", "one"}, "", 2},      {{"--password=one"}, "", 2},
        {{"OTHER"}, "one\none\n", 2}, {{}, "", 2},
    };
    for (const Case& c : cases) {
        ChildResult r = RunPiped(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.input << r.output;
        EXPECT_EQ(Stored("RVK"), "<missing>");
    }
}

TEST_F(SetPasswordTool, OnATerminalNothingTypedIsEchoed) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) ExecTool({"RVK"});

    auto waitFor = [&](const std::string& what, std::string& seen) {
        while (seen.find(what) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) return false;
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<size_t>(n));
        }
        return true;
    };
    std::string screen;
    ASSERT_TRUE(waitFor("password: ", screen)) << screen;
    ASSERT_EQ(write(master, "SeeMeNot\n", 9), 9);
    ASSERT_TRUE(waitFor("Repeat the password: ", screen)) << screen;
    ASSERT_EQ(write(master, "SeeMeNot\n", 9), 9);
    waitFor("is set", screen);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_EQ(ExitCode(status), 0) << screen;
    EXPECT_EQ(screen.find("SeeMeNot"), std::string::npos) << screen;
    EXPECT_TRUE(SettingsPassword::Verify(Stored("RVK"), "SeeMeNot"));
}

TEST_F(SetPasswordTool, APasswordSetWhileTheProgramRunsSurvivesItsSaves) {
    for (bool programHadOne : {false, true}) {
        SCOPED_TRACE(programHadOne ? "replacing the program's password" : "the first password");
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (programHadOne) {
            Profile p("RVK", dir);
            p.WriteProfileString("OPTIONS", "PASSWORD",
                                 SettingsPassword::Protect("Old1", SettingsPassword::Cost::Fast));
            ASSERT_TRUE(p.Flush());
        }
        // The running program holds one profile from start-up to exit.
        Profile held("RVK", dir);
        MainFrameSettings settings;
        std::string password;
        settings.LoadSettings(held, 1, password);
        ASSERT_EQ(password.empty(), !programHadOne);

        ChildResult r = RunPiped({"RVK"}, "Installed9\nInstalled9\n");
        ASSERT_EQ(r.code, 0) << r.output;

        // Preferences applied, then the window closed: two saves through the same profile.
        settings.CDSpeed = 2;
        ASSERT_TRUE(settings.SaveSettings(held, password, SettingsPassword::Cost::Fast));
        settings.CDSpeed = 3;
        ASSERT_TRUE(settings.SaveSettings(held, password, SettingsPassword::Cost::Fast));
        ASSERT_TRUE(held.Flush());
        EXPECT_TRUE(SettingsPassword::Verify(Stored("RVK"), "Installed9"));
        EXPECT_EQ(Profile("RVK", dir).GetProfileInt("OPTIONS", "CDSpeed", 0), 3);
        // A program that held a password uses the installed one from its first save on.
        EXPECT_EQ(SettingsPassword::Verify(password, "Installed9"), programHadOne);
        EXPECT_FALSE(SettingsPassword::Verify(password, "Old1"));
    }
}

TEST_F(SetPasswordTool, RefusesAProfileThatExistsButCannotBeRead) {
    const std::string path = dir + "/RVK.ini";
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* cause;
    };
    const Case cases[] = {
        {"unreadable",
         [&] {
             std::ofstream(path) << "[DRIVE]\nRVKSerialNo=A1\n";
             chmod(path.c_str(), 0);
         },
         "Permission denied"},
        {"a folder", [&] { fs::create_directory(path); }, "it is a folder"},
        {"a pipe", [&] { mkfifo(path.c_str(), 0600); }, "it is not a regular file"},
        {"/dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.plant();
        // Root reads a file of mode 000: for that one the tool runs as an unprivileged user.
        const bool unprivileged = std::string(c.name) == "unreadable";
        if (unprivileged && RunningAsRoot()) {
            ASSERT_EQ(chown(dir.c_str(), kUnprivileged, kUnprivileged), 0);
            ASSERT_EQ(lchown(path.c_str(), kUnprivileged, kUnprivileged), 0);
        }
        const auto kind = fs::symlink_status(path).type();
        ChildResult r = RunPiped({"RVK"}, "Pass1\nPass1\n", unprivileged);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(path + " cannot be read: " + c.cause), std::string::npos)
            << r.output;
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

} // namespace
