#include "DescriptorHandOver.h"

#include "NamedSharedMemory.h"
#include "ProcessHandle.h"
#include "UserNamespace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rvk::sync {

namespace {

// The socket is reached through the verified folder's descriptor: no path of the folder is
// looked up again, and a deep folder does not overflow the address.
bool SocketAddress(int dirFd, const std::string& file, sockaddr_un* addr, socklen_t* len) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    const int n = std::snprintf(addr->sun_path, sizeof addr->sun_path, "/proc/self/fd/%d/%s", dirFd,
                                file.c_str());
    if (n <= 0 || static_cast<size_t>(n) >= sizeof addr->sun_path) return false;
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(n) + 1);
    return true;
}

bool PeerCredentials(int socket, ucred* cred) {
    socklen_t len = sizeof *cred;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

// Closes fd (when open) and gives -1 with errno err, whatever close did to errno.
int Fail(int err, int fd = -1) {
    if (fd >= 0) close(fd);
    errno = err;
    return -1;
}

} // namespace

std::string HandOverSocketName(std::string_view name) {
    return std::string(name) + ".sock";
}

int BindHandOverSocket(std::string_view name, const std::string& dir, int* dirFd) {
    *dirFd = -1;
    if (!IsValidObjectName(name)) return Fail(EINVAL);
    const std::string file = HandOverSocketName(name);
    const int folder = OpenUserDirectory(dir.empty() ? DefaultUserDirectory() : dir);
    if (folder < 0) return Fail(EACCES);
    sockaddr_un addr;
    socklen_t len = 0;
    if (!SocketAddress(folder, file, &addr, &len)) return Fail(ENAMETOOLONG, folder);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Fail(errno, folder);
    // Left by an owner that crashed; only this user can put anything in the folder.
    unlinkat(folder, file.c_str(), 0);
    // The folder keeps others out meanwhile; the socket itself is the user's alone as well.
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), len) != 0 ||
        fchmodat(folder, file.c_str(), 0600, 0) != 0) {
        const int err = errno;
        close(s);
        return Fail(err, folder);
    }
    *dirFd = folder;
    return s;
}

bool SendDescriptor(int socket, int fd) {
    char byte = 'P';
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    return sendmsg(socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

DescriptorHandOver::~DescriptorHandOver() {
    Stop();
}

bool DescriptorHandOver::Start(const NamedSharedMemory& mapping, std::string_view name,
                               std::string_view partnerProgram, int fd, const std::string& dir) {
    Stop();
    if (fd < 0 || partnerProgram.empty() || !mapping.IsOpen()) return false;
    m_listenFd = BindHandOverSocket(name, dir, &m_dirFd);
    if (m_listenFd < 0) return false;
    m_socketName = HandOverSocketName(name);
    struct stat st {};
    bool ok = fstatat(m_dirFd, m_socketName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    m_socketDev = st.st_dev;
    m_socketIno = st.st_ino;
    // A copy of its own: the number the owner passed may be closed and reused meanwhile.
    m_fd = ok ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    m_wakeFd = m_fd >= 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    ok = m_wakeFd >= 0 && listen(m_listenFd, 8) == 0;
    if (!ok) {
        Stop();
        return false;
    }
    m_mapping = &mapping;
    m_partner = std::string(partnerProgram);
    m_thread = std::thread(&DescriptorHandOver::Serve, this);
    return true;
}

void DescriptorHandOver::Stop() {
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        while (write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_dirFd >= 0) {
        // Only the socket this owner made: a later owner's stays.
        struct stat st {};
        if (!m_socketName.empty() &&
            fstatat(m_dirFd, m_socketName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(st.st_mode) && st.st_dev == m_socketDev && st.st_ino == m_socketIno)
            unlinkat(m_dirFd, m_socketName.c_str(), 0);
        close(m_dirFd);
    }
    for (int fd : {m_listenFd, m_wakeFd, m_fd})
        if (fd >= 0) close(fd);
    m_dirFd = m_listenFd = m_wakeFd = m_fd = -1;
    m_socketName.clear();
    m_socketDev = m_socketIno = 0;
    m_mapping = nullptr;
    m_partner.clear();
}

void DescriptorHandOver::Serve() {
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents != 0) return;
        if ((p[0].revents & (POLLERR | POLLNVAL)) != 0) return;
        if ((p[0].revents & POLLIN) == 0) continue;
        const int c = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            // Out of descriptors, say: pause instead of spinning, still woken by Stop.
            if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
                pollfd wake{m_wakeFd, POLLIN, 0};
                if (poll(&wake, 1, 100) > 0) return;
            }
            continue;
        }
        // The descriptor goes only to a partner; anyone else is just hung up on. Nothing is
        // read from the caller, so a silent one holds nobody up.
        ucred cred{};
        if (PeerCredentials(c, &cred) && cred.uid == geteuid() &&
            OpenPartnerProcess(*m_mapping, static_cast<uint32_t>(cred.pid), m_partner).Valid())
            SendDescriptor(c, m_fd);
        close(c);
    }
}

int ReceiveHandedDescriptor(const ProcessHandle& owner, std::string_view name,
                            const std::string& dir, int boundMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    auto remainingMs = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    };
    if (!owner.Valid()) return Fail(ESRCH);
    if (!IsValidObjectName(name)) return Fail(EINVAL);
    const int folder = OpenUserDirectory(dir.empty() ? DefaultUserDirectory() : dir);
    if (folder < 0) return Fail(EACCES);
    sockaddr_un addr;
    socklen_t len = 0;
    if (!SocketAddress(folder, HandOverSocketName(name), &addr, &len))
        return Fail(ENAMETOOLONG, folder);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Fail(errno, folder);
    // A full backlog answers EAGAIN at once: the owner is busy, ask again within the bound.
    int rc;
    while ((rc = connect(s, reinterpret_cast<const sockaddr*>(&addr), len)) != 0 &&
           (errno == EINTR || errno == EAGAIN) && remainingMs() > 0) {
        if (errno == EAGAIN) poll(nullptr, 0, 20);
    }
    const int connectErr = errno;
    close(folder);
    if (rc != 0) return Fail(connectErr == EAGAIN ? ETIMEDOUT : connectErr, s);

    // The server must be the published owner itself, of this user.
    ucred cred{};
    if (!PeerCredentials(s, &cred) || cred.uid != geteuid() || cred.pid != owner.Pid())
        return Fail(EACCES, s);

    pollfd p{s, POLLIN, 0};
    while ((rc = poll(&p, 1, remainingMs())) < 0 && errno == EINTR) {
    }
    if (rc <= 0) return Fail(rc == 0 ? ETIMEDOUT : errno, s);

    char byte = 0;
    iovec iov{&byte, 1};
    // Room for more than one, so that extra descriptors arrive here and get closed.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = recvmsg(s, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const int recvErr = errno;
    close(s);
    int fds[4];
    size_t count = 0;
    if (n > 0) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const size_t k = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < k && count < 4; ++i)
                std::memcpy(&fds[count++], CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        }
    }
    if (n <= 0 || count != 1 || (msg.msg_flags & MSG_CTRUNC) != 0) {
        for (size_t i = 0; i < count; ++i)
            close(fds[i]);
        // A hang-up without a descriptor: the owner refused this process.
        return Fail(n < 0 ? recvErr : n == 0 ? ECONNREFUSED : EPROTO);
    }
    // Still alive, so the id checked above named the pinned owner and no later process.
    if (!owner.IsAlive()) return Fail(ESRCH, fds[0]);
    if (!IsTerminalDescriptor(fds[0])) return Fail(ENOTTY, fds[0]);
    return fds[0];
}

int TakePeerDescriptor(const ProcessHandle& owner, uint32_t remoteFd, std::string_view name,
                       const std::string& dir) {
    const int fd = DuplicatePeerDescriptor(owner, remoteFd);
    if (fd >= 0) return fd;
    if (errno != EPERM && errno != EACCES && errno != ENOSYS) return -1;
    return ReceiveHandedDescriptor(owner, name, dir);
}

} // namespace rvk::sync
