/*
 * Runs child processes in two ways. ChildProcess keeps a pair of pipes open to a forked copy or a
 * spawned program and exchanges 32-bit values over them, with ChildChannel as the spawned
 * program's end on descriptors 3 and 4. RunChild instead feeds a program one string, gathers its
 * output until end of file or the deadline, and reaps it before returning.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rvk::test {

namespace {

std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

ChildProcess::ChildProcess(const std::function<int(ChildProcess&)>& body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        // The child drops its copies of the parent's ends; while it held down[1] itself, its
        // Receive could not see end of file after the parent closed.
        close(down[1]);
        close(up[0]);
        m_in = down[0];
        m_out = up[1];
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(body(*this));
    }
    close(down[0]);
    close(up[1]);
    m_out = down[1];
    m_in = up[0];
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int down[2], up[2];
    // Close-on-exec keeps the parent's ends out of the spawned program, which would otherwise hold
    // its own input pipe open.
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = Argv(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, down[0], 3);
    posix_spawn_file_actions_adddup2(&actions, up[1], 4);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(down[0]);
    close(up[1]);
    m_out = down[1];
    m_in = up[0];
}

ChildProcess::~ChildProcess() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
}

bool ChildProcess::Send(int32_t v) {
    return write(m_out, &v, sizeof v) == sizeof v;
}

// A value of -1 sent by the other side looks the same as its end, so messages should avoid it.
int32_t ChildProcess::Receive() {
    int32_t v = -1;
    return read(m_in, &v, sizeof v) == sizeof v ? v : -1;
}

int ChildProcess::Wait() {
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_reaped = true;
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChildProcess::Kill() {
    kill(m_pid, SIGKILL);
    return Wait();
}

bool ChildChannel::Send(int32_t v) {
    return write(4, &v, sizeof v) == sizeof v;
}

int32_t ChildChannel::Receive() {
    int32_t v = -1;
    return read(3, &v, sizeof v) == sizeof v ? v : -1;
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

ChildResult RunChild(const std::vector<std::string>& args, const std::string& input,
                     bool unprivileged, int boundMs) {
    ChildResult r;
    std::vector<std::string> words = args;
    std::vector<char*> argv = Argv(words);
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
        // Groups and gid go first: after setuid the process no longer has the right to change
        // them.
        if (drop && (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
                     setuid(kUnprivileged) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // A child that exits without reading its input would otherwise end the test process through
    // SIGPIPE. The setting stays in force after the call.
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        // The time left is worked out anew each round, so boundMs limits the whole run and not
        // each wait for output.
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

} // namespace rvk::test
