#pragma once
// One running program per main-window class and user: the Linux form of "a top-level window of
// this class exists". The claim is a lock the kernel drops when the holder ends, however it ends,
// so a crashed or killed program never blocks the next start. The holder also listens on a local
// socket of the same name, which later carries the shell's open command to the running program;
// both live in the user's private folder, so only the same user can reach them.
#include <string>

namespace rvk::framework {

class SingleInstance {
public:
    enum class ClaimResult {
        Claimed,        // this process is now the one instance of the class
        AlreadyRunning, // another process holds the class
        Failed          // the user's folder, lock or socket could not be set up
    };

    // className: "RVKMainFrame" or "RVK2MainFrame". folder: the per-user folder; empty means
    // rvk::sync::DefaultUserDirectory().
    explicit SingleInstance(std::string className, std::string folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    ClaimResult Claim();
    // After a failed claim: what stood in the way, naming the folder.
    const std::string& FailureReason() const { return m_failure; }
    void Release();
    bool IsClaimed() const { return m_lockFd >= 0; }

    // The listening socket (close-on-exec, blocking) while claimed, else -1. The path it is bound
    // to is SocketPath().
    int ListenSocket() const { return m_listenFd; }
    std::string SocketPath() const;
    std::string LockPath() const;

private:
    std::string m_className;
    std::string m_folder;
    std::string m_failure;
    int m_lockFd = -1;
    int m_listenFd = -1;
};

} // namespace rvk::framework
