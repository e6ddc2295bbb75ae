// The launcher run as a process in a temporary folder with stub programs that report, on a pipe
// of their own, the name they were started by, their argument count and an inherited variable.
#include "TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using rvk::test::TempFolder;

namespace {

// Reads to end of file: the report pipe ends only when the launcher and every stub it started
// have closed it, so no waiting on time is needed.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

enum class Stub { Present, Missing, NotExecutable };

void MakeStub(const std::string& folder, const std::string& name, Stub stub) {
    if (stub == Stub::Missing) return;
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\necho \"$0 $# $RVK_LAUNCH_PROBE\" >&3\n", f);
    std::fclose(f);
    ASSERT_EQ(chmod(path.c_str(), stub == Stub::Present ? 0755 : 0644), 0);
}

struct LaunchResult {
    int exitStatus = -1;
    std::string output;
    std::string reports;
};

// stdinFd, stdoutFd: the launcher's standard streams; fd 3 is the write end of the report pipe.
pid_t SpawnLauncher(const std::string& folder, int stdinFd, int stdoutFd, int reportFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    setenv("RVK_LAUNCH_PROBE", "inherited", 1);
    char* argv[] = {const_cast<char*>("rvklaunch"), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, RVK_LAUNCHER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("RVK_LAUNCH_PROBE");
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Without a terminal on stdin the key waits return at once.
LaunchResult RunWithoutTerminal(const std::string& folder) {
    LaunchResult run;
    int out[2];
    int report[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) return run;
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = SpawnLauncher(folder, devNull, out[1], report[1]);
    close(devNull);
    close(out[1]);
    close(report[1]);
    if (pid < 0) return run;
    run.output = ReadAll(out[0]);
    run.exitStatus = Wait(pid);
    run.reports = ReadAll(report[0]);
    close(out[0]);
    close(report[0]);
    return run;
}

TEST(Launcher, StartsBothAndReportsEachThatCannotStart) {
    const std::string first = "Launching RVK and RVK2...\n\r";
    const std::string rvkFailed = "RVK failed -- press any key\n\r";
    const std::string rvk2Failed = "RVK2 failed -- press any key\n\r";
    const std::string rvkStarted = "rvk 0 inherited";
    const std::string rvk2Started = "rvk2 0 inherited";
    struct Case {
        Stub rvk;
        Stub rvk2;
        std::string output;
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {Stub::Present, Stub::Present, first, {rvkStarted, rvk2Started}},
        {Stub::Missing, Stub::Present, first + rvkFailed, {rvk2Started}},
        {Stub::Present, Stub::Missing, first + rvk2Failed, {rvkStarted}},
        {Stub::Missing, Stub::Missing, first + rvkFailed + rvk2Failed, {}},
        {Stub::NotExecutable, Stub::Present, first + rvkFailed, {rvk2Started}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempFolder tmp;
        MakeStub(tmp.Path(), "rvk", c.rvk);
        MakeStub(tmp.Path(), "rvk2", c.rvk2);
        LaunchResult run = RunWithoutTerminal(tmp.Path());
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(SortedLines(run.reports), c.started);
    }
}

// Programs of the same name elsewhere on the search path are not started: only the current
// directory's files count.
TEST(Launcher, DoesNotSearchThePath) {
    TempFolder tmp;
    std::string bin = tmp.Path() + "/bin";
    std::string work = tmp.Path() + "/work";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    MakeStub(bin, "rvk", Stub::Present);
    MakeStub(bin, "rvk2", Stub::Present);
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    LaunchResult run = RunWithoutTerminal(work);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(run.output, "Launching RVK and RVK2...\n\rRVK failed -- press any key\n\rRVK2 failed "
                          "-- press any key\n\r");
    EXPECT_EQ(run.reports, "");
}

// On a terminal the launcher waits for one key, does not echo it, goes on with RVK2 only after
// it, and leaves the terminal as it found it.
TEST(Launcher, OnATerminalWaitsForOneKeyWithoutEcho) {
    TempFolder tmp;
    MakeStub(tmp.Path(), "rvk2", Stub::Present);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t pid = SpawnLauncher(tmp.Path(), slave, slave, report[1]);
    ASSERT_GT(pid, 0);

    std::string seen;
    const std::string prompt = "RVK failed -- press any key";
    char buffer[256];
    while (seen.find(prompt) == std::string::npos) {
        ssize_t n = read(master, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0) << seen;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    // Echo is off by the time the prompt shows: a key pressed at once is not echoed either.
    termios prompting{};
    ASSERT_EQ(tcgetattr(slave, &prompting), 0);
    EXPECT_EQ(prompting.c_lflag & ECHO, 0u);
    // Written before the key: a launcher that did not wait would let RVK2 report first.
    ASSERT_EQ(write(report[1], "key\n", 4), 4);
    close(report[1]);
    ASSERT_EQ(write(master, "q", 1), 1);
    EXPECT_EQ(Wait(pid), 0);

    std::string reports = ReadAll(report[0]);
    EXPECT_EQ(reports, "key\nrvk2 0 inherited\n");
    // Drain what is left on the terminal; the key must not have been echoed.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(seen.find('q'), std::string::npos) << seen;
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    close(report[0]);
    close(master);
    close(slave);
}

} // namespace
