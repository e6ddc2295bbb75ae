#pragma once
// The emulator's socket: each connection carries one request, either a SCSI request from the
// manager library, a session of a kind on the bench (the module library's "usb"), or a
// control command, answered on the same connection.
#include "Bench.h"
#include "ScsiBus.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rvk::emulator {

class SocketConnection;

class EmulatorServer {
public:
    explicit EmulatorServer(Bench& bench);
    ~EmulatorServer();

    // Creates the socket (only its user may connect). Refuses a path where another emulator
    // answers or where something other than a socket lies.
    bool Listen(const std::string& path, std::string& error);
    // Serves until SIGINT or SIGTERM; those signals must be blocked in every thread already.
    void Run();
    void Stop();

private:
    struct Worker {
        std::thread thread;
        int fd = -1;
        std::atomic<bool> done{false};
    };

    void Serve(SocketConnection& connection);
    void ServeScsi(SocketConnection& connection, const std::vector<std::string>& words);
    // False when the client went away (or the server stops) before ms of program time.
    bool WaitWhileClientStays(int fd, uint32_t ms);
    void ReapWorkers(bool all);

    Bench& m_bench;
    ScsiBus& m_bus;
    std::string m_path;
    int m_listenFd = -1;
    std::mutex m_workersLock;
    std::list<std::unique_ptr<Worker>> m_workers;
};

} // namespace rvk::emulator
