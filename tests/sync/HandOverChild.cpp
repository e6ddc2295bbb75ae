// The other process of the descriptor hand-over tests, started by exec (the test process runs
// the owner's thread). Each holds "dllmemfilemap" in DIR as PROGRAM ("-": does not hold it).
//   owner DIR PROGRAM PARTNER DEVICE   opens DEVICE, publishes it and serves it to PARTNER;
//                                      on the word 2 stops serving, closes it, sends 1
//   holder DIR PROGRAM                 holds the mapping, serves nothing
//   silent DIR PROGRAM                 publishes itself, listens on the socket, never answers
//   otheruser DIR PROGRAM DEVICE UID   publishes itself and serves DEVICE on a socket that
//                                      listens as user UID (root only)
//   taker DIR PROGRAM PARTNER PID      takes PID's published descriptor with pidfd_getfd
//                                      refused, writes "T" to it; sends 0 or the errno
// Each sends 1 when ready (the taker: its result) and waits for a word before it ends.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "sync/DescriptorHandOver.h"
#include "sync/NamedSharedMemory.h"
#include "sync/ProcessHandle.h"

using rvk::test::ChildChannel;
using namespace rvk::sync;

namespace {

constexpr char kName[] = "dllmemfilemap";
constexpr size_t kSize = 80;

void Publish(NamedSharedMemory& m, int fd) {
    const uint32_t share[2] = {static_cast<uint32_t>(getpid()), static_cast<uint32_t>(fd)};
    std::memcpy(m.View(), share, sizeof share);
}

// Ends when the test's word comes; meanwhile answers each caller on listening with fd.
void ServeUntilTold(int listening, int fd) {
    for (;;) {
        pollfd p[2] = {{listening, POLLIN, 0}, {3, POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (p[1].revents != 0) return;
        if ((p[0].revents & POLLIN) == 0) continue;
        const int c = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        SendDescriptor(c, fd);
        close(c);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 100;
    const std::string role = argv[1];
    const std::string dir = argv[2];
    const std::string program = argv[3];
    NamedSharedMemory m;
    if (program != "-" && !m.Create(kName, kSize, program, dir)) return 1;

    if (role == "owner" && argc == 6) {
        const int port = open(argv[5], O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (port < 0) return 2;
        DescriptorHandOver handOver;
        if (!handOver.Start(m, kName, argv[4], port, dir)) return 3;
        Publish(m, port);
        ChildChannel::Send(1);
        if (ChildChannel::Receive() != 2) return 0;
        handOver.Stop();
        close(port);
        ChildChannel::Send(1);
    } else if (role == "holder" && argc == 4) {
        ChildChannel::Send(1);
    } else if (role == "silent" && argc == 4) {
        int folder = -1;
        const int s = BindHandOverSocket(kName, dir, &folder);
        if (s < 0 || listen(s, 8) != 0) return 2;
        Publish(m, 0);
        ChildChannel::Send(1);
        ChildChannel::Receive();
        unlinkat(folder, HandOverSocketName(kName).c_str(), 0);
        return 0;
    } else if (role == "otheruser" && argc == 6) {
        const int port = open(argv[4], O_RDWR | O_NOCTTY | O_CLOEXEC);
        int folder = -1;
        const int s = BindHandOverSocket(kName, dir, &folder);
        if (port < 0 || s < 0) return 2;
        // The listening socket carries the credentials it was made to listen with; the
        // process is this user again at once, so it passes every check but the socket's.
        if (seteuid(static_cast<uid_t>(std::atoi(argv[5]))) != 0) return 3;
        const int rc = listen(s, 8);
        if (seteuid(0) != 0 || rc != 0) return 4;
        Publish(m, port);
        ChildChannel::Send(1);
        ServeUntilTold(s, port);
        unlinkat(folder, HandOverSocketName(kName).c_str(), 0);
        return 0;
    } else if (role == "taker" && argc == 6) {
        setenv("RVK_NO_PIDFD_GETFD", "1", 1);
        const pid_t pid = std::atoi(argv[5]);
        uint32_t remoteFd = 0;
        ProcessHandle owner;
        if (m.IsOpen()) {
            std::memcpy(&remoteFd, static_cast<const char*>(m.View()) + 4, 4);
            owner = OpenPartnerProcess(m, static_cast<uint32_t>(pid), argv[4]);
        } else {
            owner = ProcessHandle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), pid);
        }
        if (!owner.Valid()) return 2;
        const int fd = TakePeerDescriptor(owner, remoteFd, kName, dir);
        int32_t result = fd < 0 ? errno : 0;
        if (fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) result = -2;
        if (fd >= 0 && write(fd, "T", 1) != 1) result = -3;
        ChildChannel::Send(result);
    } else {
        return 100;
    }
    ChildChannel::Receive();
    return 0;
}
