#pragma once
// One of the real programs run as a child process: its own environment, arguments, working
// folder and standard streams; ended (SIGTERM, then SIGKILL) when the object goes.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rvk::e2e {

struct ProgramOptions {
    std::string path;              // the executable
    std::vector<std::string> args; // after argument 0
    std::string argv0;             // empty: path
    std::vector<std::string> env;  // "NAME=value", the child's whole environment
    std::string cwd;               // empty: this process's
    std::string stdinPath = "/dev/null";
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
};

class ProgramProcess {
public:
    explicit ProgramProcess(const ProgramOptions& options);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // The exit status (128 + signal when killed) once the program has ended, waiting at most
    // `bound`; nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds bound);
    bool Running() { return !WaitExit(std::chrono::milliseconds(0)).has_value(); }

    // SIGTERM, then SIGKILL after a grace; returns the exit status.
    int Stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Polls `done` every 20 ms until it holds or `bound` has passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

// Ends a process that is not our child, or a child adopted as subreaper: SIGTERM, then SIGKILL,
// and waits until it is gone (reaping it when it is ours).
void StopProcess(pid_t pid);

// The environment of this process as "NAME=value" lines, with the given ones replacing or
// adding to it.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set);

} // namespace rvk::e2e
