#pragma once
// The shell's open command, as a second start hands a file to the running program over the
// single-instance socket: [open("<absolute path>")]. The receiving side accepts only a peer of
// the same user, one command a connection, of at most kMaxShellCommand bytes within two
// seconds, answers one byte once it has taken the command and runs it when no modal dialog,
// box or pumped wait is open, since the command closes the current document.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rvk::framework {

inline constexpr size_t kMaxShellCommand = 4096;

// The command for the path; empty for a path with a double quote or a control character,
// which the command cannot carry.
std::optional<std::string> FormatOpenCommand(const std::string& absolutePath);
// The file of a command that begins with [open(" (letter case counts) and has a closing
// double quote; empty for any other command.
std::optional<std::string> ParseOpenCommand(const std::string& command);

// Sends the command to the program listening on the socket and waits up to timeoutMs for its
// one-byte answer; false when nobody took it.
bool SendShellCommand(const std::string& socketPath, const std::string& command, int timeoutMs);

class ShellCommandServer {
public:
    // handler runs on the user-interface thread, from its main loop.
    using Handler = std::function<void(const std::string& command)>;
    // listenFd: the single-instance socket (not owned).
    ShellCommandServer(int listenFd, Handler handler);
    ~ShellCommandServer();
    ShellCommandServer(const ShellCommandServer&) = delete;
    ShellCommandServer& operator=(const ShellCommandServer&) = delete;

    // Takes a waiting connection now (the socket's notifier does the same).
    void AcceptPending();
    // Commands taken but not yet run (a modal loop was open).
    size_t Waiting() const;

    // True while no nested event loop or pumped wait is running on the user-interface thread.
    static bool MainLoopIdle();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace rvk::framework
