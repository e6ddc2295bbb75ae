/*
 * Starts a program with posix_spawn, polls it with a non-blocking waitpid and ends it by signal.
 * WaitExit does the reaping for ProgramProcess and stores the status; Stop and the destructor go
 * through it, so a child already reaped is not signalled again. StopProcess does the same work for
 * a bare pid, and Environment builds a variable list that can serve as ProgramOptions::env.
 */
#include "ProgramProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace rvk::e2e {

namespace {

// A death by signal is folded into the exit code as shells do it: SIGTERM (15) gives 143, SIGKILL
// (9) gives 137.
int StatusCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

ProgramProcess::ProgramProcess(const ProgramOptions& options) {
    // posix_spawn: the child execs without running any of our code, so a threaded, sanitized
    // test process cannot leave it stuck in a lock taken before the fork.
    std::vector<std::string> args;
    args.push_back(options.argv0.empty() ? options.path : options.argv0);
    args.insert(args.end(), options.args.begin(), options.args.end());
    // These arrays point into the strings of args and env, which must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = options.env;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so relative stream paths are opened before
    // the folder changes.
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, options.path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
    Stop();
}

std::optional<int> ProgramProcess::WaitExit(std::chrono::milliseconds bound) {
    // A reaped child cannot be waited for again, so the stored status answers later calls.
    if (m_status || m_pid <= 0) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_status = StatusCode(status);
            return m_status;
        }
        if (r < 0 && errno != EINTR) {
            m_status = -1;
            return m_status;
        }
        // Tested after waitpid, so a bound of 0 still polls once; Running() relies on that.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ProgramProcess::Stop() {
    if (m_pid <= 0) return -1;
    if (!m_status) {
        kill(m_pid, SIGTERM);
        if (!WaitExit(std::chrono::seconds(3))) {
            kill(m_pid, SIGKILL);
            WaitExit(std::chrono::seconds(30));
        }
    }
    return m_status.value_or(-1);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void StopProcess(pid_t pid) {
    if (pid <= 0) return;
    auto gone = [pid] {
        int status = 0;
        // An ended child stays a zombie that kill(pid, 0) still finds, so it has to be reaped
        // here; for a process that is not ours waitpid fails and the ESRCH probe decides.
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        return kill(pid, 0) != 0 && errno == ESRCH;
    };
    kill(pid, SIGTERM);
    if (WaitUntil(gone, std::chrono::seconds(3))) return;
    kill(pid, SIGKILL);
    WaitUntil(gone, std::chrono::seconds(30));
}

std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Split at the first '=', so a value may itself contain one.
        if (eq) vars[std::string(*e, std::size_t(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : set)
        vars[name] = value;
    std::vector<std::string> env;
    for (const auto& [name, value] : vars)
        env.push_back(name + "=" + value);
    return env;
}

} // namespace rvk::e2e
