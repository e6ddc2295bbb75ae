#pragma once
// Handing a descriptor to the partner process where pidfd_getfd is refused: with Yama's
// ptrace_scope at 1 or more, only a tracer may take descriptors from another process, and the
// two programs are siblings. The owner then also listens on a Unix socket in the per-user
// folder of the shared objects and sends its descriptor (SCM_RIGHTS) to each partner that
// connects; the taker tries pidfd_getfd first and asks the socket when that is not permitted.
//
// Both sides check the other as the pidfd route does: same user (the peer's credentials), a
// live process holding the mapping as the partner program, and the owner is the published
// process; the descriptor taken is a terminal and close-on-exec. A silent or absent owner
// fails within a bound, like an owner that has ended.
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace rvk::sync {

class NamedSharedMemory;
class ProcessHandle;

// How long a taker waits for the owner's answer, connecting included.
inline constexpr int kHandOverBoundMs = 2000;

// The owner's side: serves its descriptor on a thread of its own until stopped.
class DescriptorHandOver {
public:
    DescriptorHandOver() = default;
    ~DescriptorHandOver();
    DescriptorHandOver(const DescriptorHandOver&) = delete;
    DescriptorHandOver& operator=(const DescriptorHandOver&) = delete;

    // Listens on the socket of name (the shared mapping's name) in the per-user folder dir
    // (empty: the default folder), replacing a socket left there, and hands a copy of fd to
    // every process of this user that holds mapping as partnerProgram. mapping must stay open
    // until Stop. False (and nothing served) when the socket cannot be made.
    bool Start(const NamedSharedMemory& mapping, std::string_view name,
               std::string_view partnerProgram, int fd, const std::string& dir = {});
    // Ends the thread, removes the socket and lets go of the copy of the descriptor.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

private:
    void Serve();

    const NamedSharedMemory* m_mapping = nullptr;
    std::string m_partner;
    int m_fd = -1;
    int m_dirFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::string m_socketName;
    uint64_t m_socketDev = 0;
    uint64_t m_socketIno = 0;
    std::thread m_thread;
};

// The socket's file name for the mapping name.
std::string HandOverSocketName(std::string_view name);

// A new socket bound to the socket of name in the per-user folder dir (0600, replacing one
// left there), not yet listening; -1 when the folder is refused or binding fails. *dirFd
// receives the folder's descriptor, which the caller closes.
int BindHandOverSocket(std::string_view name, const std::string& dir, int* dirFd);

// Sends fd over the connected socket with one byte; false when it cannot be sent at once.
bool SendDescriptor(int socket, int fd);

// The owner's descriptor asked for on its socket: -1 (errno set) unless the socket's server is
// owner's process of this user and answers within boundMs with one terminal. ETIMEDOUT when it
// stays silent, ENOTTY for anything but a terminal.
int ReceiveHandedDescriptor(const ProcessHandle& owner, std::string_view name,
                            const std::string& dir = {}, int boundMs = kHandOverBoundMs);

// The partner's descriptor remoteFd: by pidfd_getfd, or from its socket when pidfd_getfd is
// not permitted or not there.
int TakePeerDescriptor(const ProcessHandle& owner, uint32_t remoteFd, std::string_view name,
                       const std::string& dir = {});

} // namespace rvk::sync
