// The other process of the port-exclusivity tests, started by exec (the test process runs
// threads). Roles:
//   open NAME          opens the port; sends 0, or the port error when it cannot
//   adopt PID FD       takes descriptor FD of process PID over as a port; sends 0 or the error
// Each then waits for a word and ends, closing what it holds.
#include <cstdlib>
#include <string>
// This C library's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

#include "ChildProcess.h"
#include "serial/Serial.h"
#include "sync/ProcessHandle.h"

using rvk::test::ChildChannel;
namespace serial = rvk::serial;

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string role = argv[1];
    serial::PortHandle port = serial::kInvalidPort;
    uint32_t error = 0;
    if (role == "open") {
        port = serial::OpenPort(argv[2]);
        if (port == serial::kInvalidPort) error = serial::GetLastPortError();
    } else if (role == "adopt" && argc == 4) {
        // Taken the way the loader takes the other program's port.
        const pid_t pid = std::atoi(argv[2]);
        const rvk::sync::ProcessHandle process(pidfd_open(pid, 0), pid);
        const int fd = rvk::sync::DuplicatePeerDescriptor(process, std::atoi(argv[3]));
        port = serial::AdoptPortDescriptor(fd);
        if (port == serial::kInvalidPort) error = fd < 0 ? 0xFFFF : serial::GetLastPortError();
    } else {
        return 100;
    }
    ChildChannel::Send(static_cast<int32_t>(error));
    ChildChannel::Receive();
    if (port != serial::kInvalidPort) serial::ClosePort(port);
    return 0;
}
