/*
 * Accepts connections on a Unix socket and gives each its own worker thread, which reads one
 * request line and sends it to the SCSI bus or the bench. Listen must succeed before Run, which
 * loops until a signal arrives and then calls Stop. Stop closes the socket, wakes the workers that
 * still wait on a client and joins them. The worker list, with each worker's descriptor, is shared
 * between the accepting thread and the workers under m_workersLock.
 */
#include "EmulatorServer.h"

#include "BenchFile.h"
#include "SocketConnection.h"
#include "TextCodec.h"
#include "aspi/Aspi.h"
#include "sync/Clock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rvk::emulator {

namespace {
// Bounds both len= and out= of a scsi request, so a client cannot make the server allocate more
// than 16777216 bytes for its outgoing data.
constexpr uint32_t kMaxTransfer = 16u << 20;
}

EmulatorServer::EmulatorServer(Bench& bench) : m_bench(bench), m_bus(bench.Bus()) {}

// Stop may already have run at the end of Run; the second call finds no listening socket and no
// workers, and does nothing.
EmulatorServer::~EmulatorServer() {
    Stop();
}

bool EmulatorServer::Listen(const std::string& path, std::string& error) {
    sockaddr_un address{};
    // The path must leave room for its terminating zero: with the 108-byte sun_path of Linux, 107
    // characters is the longest accepted.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path too long or empty";
        return false;
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path is refused as well, even when it
    // points to a socket.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        // The file alone does not tell whether its owner still runs; a connection that succeeds
        // does. Unlinking without this probe would cut a live emulator off from new clients.
        SocketConnection probe;
        if (probe.Connect(path)) {
            error = "another emulator is running on " + path;
            return false;
        }
        unlink(path.c_str()); // left behind by an emulator that did not stop cleanly
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Private from the moment it exists: connecting needs write permission on the socket.
    mode_t old = umask(0177);
    // The mask 0177 leaves the new socket at most mode 0600. The umask belongs to the whole
    // process, so the old one is put back straight after bind.
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(old);
    if (rc < 0 || chmod(path.c_str(), 0600) < 0 || listen(fd, 64) < 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Both are set only after everything succeeded, so Stop never unlinks a path that this server
    // did not take over.
    m_listenFd = fd;
    m_path = path;
    return true;
}

void EmulatorServer::Run() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // With SIGINT and SIGTERM blocked, they stay pending and make this descriptor readable, so
    // poll sees them beside new connections. If signalfd fails, the loop polls the listening
    // socket alone.
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        int n = poll(fds, signalFd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        // When the signal descriptor is left out of the poll, its revents keeps the initial 0, so
        // this test stays valid in both cases.
        if (n < 0 || fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Joins the workers that ended since the last connection, so the list does not grow for as
        // long as the server runs.
        ReapWorkers(false);
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        w->fd = client;
        // Held until the thread is stored in the worker. The new thread needs the same lock to
        // mark itself done, so a worker marked done has a thread that can be joined.
        std::lock_guard<std::mutex> guard(m_workersLock);
        m_workers.push_back(std::move(worker));
        w->thread = std::thread([this, w] {
            SocketConnection connection(w->fd);
            Serve(connection);
            // Closing and clearing fd under the lock keeps ReapWorkers from calling shutdown on a
            // descriptor number that the system has already given to another connection.
            std::lock_guard<std::mutex> g(m_workersLock);
            connection.Close();
            w->fd = -1;
            w->done = true;
        });
    }
    if (signalFd >= 0) ::close(signalFd);
    Stop();
}

void EmulatorServer::Stop() {
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        unlink(m_path.c_str());
    }
    ReapWorkers(true);
}

// Takes finished workers, or all of them, out of the list and waits for their threads. The joins
// come after the lock is released, because a worker needs that lock to finish; joining under it
// would deadlock.
void EmulatorServer::ReapWorkers(bool all) {
    std::list<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> guard(m_workersLock);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if ((*it)->done || all) {
                // Wakes a worker that waits on its client (a hanging or delayed request).
                if (!(*it)->done && (*it)->fd >= 0) shutdown((*it)->fd, SHUT_RDWR);
                finished.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : finished)
        if (w->thread.joinable()) w->thread.join();
}

// Tries three handlers in order: "scsi" goes to the bus, then the bench may take over the
// connection for a session, and what is left is a control command whose answer is written in one
// piece. A client that sends no line gets no answer.
void EmulatorServer::Serve(SocketConnection& connection) {
    std::string line;
    if (!connection.ReadLine(line)) return;
    auto words = SplitWords(line);
    if (!words) {
        connection.WriteLine("error unterminated quote");
        return;
    }
    if (!words->empty() && (*words)[0] == "scsi") {
        ServeScsi(connection, *words);
        return;
    }
    if (m_bench.Serve(connection, *words)) return;
    std::string answer = m_bench.Handle(*words);
    connection.WriteAll(answer.data(), answer.size());
}

// scsi H:T:L dir=in|out|none len=N cdb=HEX out=M, then M bytes. Answered at once with
// "accepted" or "rejected <status>", and when the request ends with
// "done status=S hastat=H targstat=T sense=HEX noevent=0|1 data=N" and N bytes.
void EmulatorServer::ServeScsi(SocketConnection& connection,
                               const std::vector<std::string>& words) {
    ScsiAddress address;
    ScsiCommand command;
    int64_t outLength = 0;
    bool ok = words.size() >= 2 && ParseScsiAddress(words[1], address);
    // Parameters may come in any order, and the last of a repeated key wins. An unknown key or a
    // bad value ends the loop and rejects the request.
    for (size_t i = 2; ok && i < words.size(); ++i) {
        KeyValue kv = SplitKeyValue(words[i]);
        if (kv.key == "dir") {
            if (kv.value == "in")
                command.direction = DataDirection::In;
            else if (kv.value == "out")
                command.direction = DataDirection::Out;
            else if (kv.value == "none")
                command.direction = DataDirection::None;
            else
                ok = false;
        } else if (kv.key == "len") {
            auto v = ParseNumberIn(kv.value, 0, kMaxTransfer);
            ok = bool(v);
            if (v) command.transferLength = uint32_t(*v);
        } else if (kv.key == "cdb") {
            auto v = FromHex(kv.value);
            ok = v && !v->empty() && v->size() <= CDB_MAX_LEN;
            if (ok) command.cdb = *v;
        } else if (kv.key == "out") {
            auto v = ParseNumberIn(kv.value, 0, kMaxTransfer);
            ok = bool(v);
            if (v) outLength = *v;
        } else {
            ok = false;
        }
    }
    // cdb= is mandatory, and the outgoing data may not exceed the declared length: len=36 with
    // out=40 is rejected, out=36 passes.
    if (!ok || command.cdb.empty() || outLength > int64_t(command.transferLength)) {
        connection.WriteLine("rejected " + HexByte(SS_INVALID_SRB));
        return;
    }
    command.dataOut.resize(size_t(outLength));
    // The data follows the line directly, so it is read before the address is looked up. A client
    // that leaves before sending all of it gets no answer.
    if (!connection.ReadExact(command.dataOut.data(), command.dataOut.size())) return;
    switch (m_bus.Find(address)) {
    case ScsiBus::Lookup::InvalidAdapter:
        connection.WriteLine("rejected " + HexByte(SS_INVALID_HA));
        return;
    case ScsiBus::Lookup::NoDevice:
        connection.WriteLine("rejected " + HexByte(SS_NO_DEVICE));
        return;
    default:
        break;
    }
    if (!connection.WriteLine("accepted")) return;

    BusReply reply = m_bus.Execute(address, command);
    // A hanging request has been accepted but never gets its "done" line; the worker stays here
    // until the client leaves or Stop shuts the connection down.
    if (reply.hang) {
        WaitWhileClientStays(connection.Fd(), sync::kInfinite);
        return;
    }
    if (reply.delayMs && !WaitWhileClientStays(connection.Fd(), reply.delayMs)) return;
    std::string head =
        "done status=" + HexByte(reply.requestStatus) + " hastat=" + HexByte(reply.hostStatus) +
        " targstat=" + HexByte(reply.targetStatus) + " sense=" + ToHex(reply.sense) +
        " noevent=" + (reply.noEvent ? "1" : "0") + " data=" + std::to_string(reply.data.size());
    if (connection.WriteLine(head)) connection.WriteAll(reply.data.data(), reply.data.size());
}

// The client has nothing more to send while it waits, so any event on the socket, a hang-up or
// stray data, ends the wait with false. Only reaching the deadline gives true.
bool EmulatorServer::WaitWhileClientStays(int fd, uint32_t ms) {
    const auto& clock = sync::Clock::Instance();
    uint64_t end = clock.Milliseconds() + ms;
    for (;;) {
        int timeout = -1;
        if (ms != sync::kInfinite) {
            uint64_t now = clock.Milliseconds();
            if (now >= end) return true;
            // The remaining program time is converted to a real poll time-out on each turn. A poll
            // that times out or is interrupted goes back to the clock, which alone decides whether
            // the wait is over.
            timeout = clock.RealPollTimeout(uint32_t(end - now));
        }
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n != 0) return false; // the client closed (or broke the protocol) meanwhile
    }
}

} // namespace rvk::emulator
