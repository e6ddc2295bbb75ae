#pragma once
// A child process with a pipe each way for small "go"/"ready" messages: a forked copy running a
// function, or another program started by exec. A forked child of a threaded test process can
// deadlock in the sanitizer's allocator, so tests whose process runs threads use programs.
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace rvk::sync::testing {

class ChildProcess {
public:
    // The child runs body(*this) and ends with its result as exit status.
    explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(down[1]);
            close(up[0]);
            m_in = down[0];
            m_out = up[1];
            _exit(body(*this));
        }
        close(down[0]);
        close(up[1]);
        m_out = down[1];
        m_in = up[0];
    }
    // The child is the program with the arguments; it talks through ChildChannel (descriptors
    // 3 in, 4 out) and inherits the environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args) {
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return;
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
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
    ~ChildProcess() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_in >= 0) close(m_in);
        if (m_out >= 0) close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Either side: send or receive one 32-bit value; Receive gives -1 when the other side ended.
    bool Send(int32_t v) { return write(m_out, &v, sizeof v) == sizeof v; }
    int32_t Receive() {
        int32_t v = -1;
        return read(m_in, &v, sizeof v) == sizeof v ? v : -1;
    }
    // Parent: the exit status, or 128 + signal.
    int Wait() {
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Kill() {
        kill(m_pid, SIGKILL);
        return Wait();
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
};

// The started program's side of the pipes.
struct ChildChannel {
    static bool Send(int32_t v) { return write(4, &v, sizeof v) == sizeof v; }
    static int32_t Receive() {
        int32_t v = -1;
        return read(3, &v, sizeof v) == sizeof v ? v : -1;
    }
};

} // namespace rvk::sync::testing
