#pragma once
// Runs a program as a child process with its input from a string, collecting what it writes
// on stdout and stderr, within a time bound (a child that hangs is killed). When the test runs
// as root the child can be made an unprivileged user first, since root ignores file modes and
// read-only folders. The child is started by exec right after the fork: a forked copy of a
// threaded sanitizer process could deadlock.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rvk::shell::testing {

inline constexpr uid_t kUnprivileged = 65534;

struct ChildResult {
    int code = -1; // the exit status, -1 when killed or not started
    bool timedOut = false;
    std::string output;
};

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

inline ChildResult RunChild(const std::vector<std::string>& args, const std::string& input = {},
                            bool unprivileged = false, int boundMs = 60000) {
    ChildResult r;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return r;
    const bool drop = unprivileged && RunningAsRoot();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (drop && (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
                     setuid(kUnprivileged) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!r.timedOut && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    return r;
}

} // namespace rvk::shell::testing
