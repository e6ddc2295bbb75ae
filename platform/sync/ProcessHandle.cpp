#include "ProcessHandle.h"

#include "NamedSharedMemory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_getfd
#define SYS_pidfd_getfd 438
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace rvk::sync {

ProcessHandle::~ProcessHandle() {
    Close();
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_fd(other.m_fd), m_pid(other.m_pid) {
    other.m_fd = -1;
    other.m_pid = 0;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_pid = other.m_pid;
        other.m_fd = -1;
        other.m_pid = 0;
    }
    return *this;
}

void ProcessHandle::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_pid = 0;
}

bool ProcessHandle::IsAlive() const {
    // Signal 0 through the pidfd: fails with ESRCH once the process has ended, even if its id
    // has been given to another process since.
    return m_fd >= 0 && syscall(SYS_pidfd_send_signal, m_fd, 0, nullptr, 0) == 0;
}

uint64_t ProcessStartTime(pid_t pid) {
    if (pid <= 0) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    // The command name may hold spaces and parentheses; the fields follow the last ')'.
    char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    ++p;
    // Field 3 (state) is the first after the name; start time is field 22.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
        if (!*p) return 0;
    }
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    unsigned long long v = std::strtoull(p, &end, 10);
    return end == p ? 0 : static_cast<uint64_t>(v);
}

ProcessHandle OpenPartnerProcess(const NamedSharedMemory& mapping, uint32_t pid,
                                 std::string_view partnerProgram) {
    if (pid == 0 || pid > 0x7FFFFFFFu || static_cast<pid_t>(pid) == getpid() ||
        partnerProgram.empty())
        return {};
    auto p = static_cast<pid_t>(pid);
    int fd = static_cast<int>(syscall(SYS_pidfd_open, p, 0));
    if (fd < 0) return {};
    ProcessHandle handle(fd, p);
    // Checked after the pidfd pins the process: when it is still alive afterwards, the /proc
    // entry read was this very process and not a later one with the same id.
    uint64_t start = ProcessStartTime(p);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(p));
    struct stat st {};
    if (start == 0 || stat(path, &st) != 0 || st.st_uid != geteuid() ||
        !mapping.HasHolder(p, start, partnerProgram) || !handle.IsAlive())
        return {};
    return handle;
}

bool IsTerminalDescriptor(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && isatty(fd);
}

int DuplicatePeerDescriptor(const ProcessHandle& process, uint32_t remoteFd) {
    if (!process.Valid() || remoteFd > 0x7FFFFFFFu) {
        errno = EBADF;
        return -1;
    }
    // RVK_NO_PIDFD_GETFD (any non-empty value) refuses the call as Yama would, so that tests
    // reach the socket hand-over on systems that permit it.
    const char* refuse = std::getenv("RVK_NO_PIDFD_GETFD");
    if (refuse && *refuse) {
        errno = EPERM;
        return -1;
    }
    // pidfd_getfd always gives the new descriptor close-on-exec.
    int fd =
        static_cast<int>(syscall(SYS_pidfd_getfd, process.Fd(), static_cast<int>(remoteFd), 0));
    if (fd < 0) return -1;
    if (!IsTerminalDescriptor(fd)) {
        close(fd);
        errno = ENOTTY;
        return -1;
    }
    return fd;
}

} // namespace rvk::sync
