#pragma once
// Child processes for tests. ChildProcess has a pipe each way for small "go"/"ready" messages:
// a forked copy running a function, or another program started by exec. RunChild runs a program
// with its input from a string and collects its output. A forked child of a threaded test
// process can deadlock in the sanitizer's allocator, so tests whose process runs threads start
// programs (exec right after the fork) and carry the "forking" label, whose failures are retried.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rvk::test {

class ChildProcess {
public:
    // The child runs body(*this) and ends with its result as exit status.
    explicit ChildProcess(const std::function<int(ChildProcess&)>& body);
    // The child is the program with the arguments; it talks through ChildChannel (descriptors
    // 3 in, 4 out) and inherits the environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Either side: send or receive one 32-bit value; Receive gives -1 when the other side ended.
    bool Send(int32_t v);
    int32_t Receive();
    // Parent: the exit status, or 128 + signal.
    int Wait();
    int Kill();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
};

// The started program's side of the pipes.
struct ChildChannel {
    static bool Send(int32_t v);
    static int32_t Receive();
};

// When the test runs as root, a child can be made this unprivileged user first, since root
// ignores file modes and read-only folders.
inline constexpr uid_t kUnprivileged = 65534;
bool RunningAsRoot();

struct ChildResult {
    int code = -1; // the exit status, -1 when killed or not started
    bool timedOut = false;
    std::string output; // stdout and stderr together
};

// Runs args[0] with args[1..], within a time bound (a child that hangs is killed).
ChildResult RunChild(const std::vector<std::string>& args, const std::string& input = {},
                     bool unprivileged = false, int boundMs = 60000);

} // namespace rvk::test
