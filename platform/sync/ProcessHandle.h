#pragma once
// A process of this user opened for taking over one of its descriptors: the Linux form of
// opening the publishing program with the right to duplicate its handles. The handle is a
// pidfd, so it keeps naming the same process even if its id is reused after it ends.
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace rvk::sync {

class NamedSharedMemory;

class ProcessHandle {
public:
    ProcessHandle() = default;
    ProcessHandle(int pidfd, pid_t pid) : m_fd(pidfd), m_pid(pid) {}
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    pid_t Pid() const { return m_pid; }
    bool IsAlive() const;
    void Close();

private:
    int m_fd = -1;
    pid_t m_pid = 0;
};

// The start time of a process in clock ticks since boot (/proc/<pid>/stat); 0 when unknown.
uint64_t ProcessStartTime(pid_t pid);

// Opens pid only when it is alive, runs as this user and holds mapping registered as
// partnerProgram (with its current start time). Invalid otherwise.
ProcessHandle OpenPartnerProcess(const NamedSharedMemory& mapping, uint32_t pid,
                                 std::string_view partnerProgram);

// Whether fd is a terminal (a serial port, a pseudo-terminal): the only kind taken from a peer.
bool IsTerminalDescriptor(int fd);

// This process's own descriptor for the open file that remoteFd names in process, with the
// same access and close-on-exec. Only terminals (serial ports, pseudo-terminals) are taken; -1
// for anything else (errno ENOTTY) or when it cannot be taken (pidfd_getfd's errno: EPERM where
// Yama refuses it). Nothing is read from or written to it.
int DuplicatePeerDescriptor(const ProcessHandle& process, uint32_t remoteFd);

} // namespace rvk::sync
