/*
 * Passes one open command from a second start of the program to the running one over a Unix stream
 * socket. The sender writes the command, shuts down its sending side to mark the end and waits for
 * one byte back. The receiver reads up to that end, checks the peer and the text, answers, and
 * puts the command in a queue. A timer then empties the queue into the handler, so accepting a
 * command and running it are separate steps, and the second can wait while the first goes on.
 */
#include "framework/ShellOpenCommand.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/Application.h"
#include "framework/MessagePump.h"

namespace rvk::framework {

namespace {

constexpr char kOpenPrefix[] = "[open(\"";
constexpr int kReadMs = 2000;
constexpr int kRetryMs = 100;

bool HasControlOrQuote(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f || c == '"') return true;
    return false;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for the descriptor until the deadline; false when the time ran out.
bool WaitFor(int fd, short events, int64_t deadline) {
    for (;;) {
        // Worked out anew on each pass, so a signal that interrupts poll does not extend the wait.
        const int64_t left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(left));
        // A hang-up or socket error also counts as ready; the read that follows reports it.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// The whole command of one connection: what the peer wrote before closing its side, at most
// the bound, within the time; empty when it broke any of them.
std::optional<std::string> ReadCommand(int fd) {
    std::string command;
    // One deadline covers the whole command, not each read: a peer that sends a byte every second
    // is still dropped after 2000 ms.
    const int64_t deadline = NowMs() + kReadMs;
    char buffer[512];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) return std::nullopt;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return command;
        command.append(buffer, size_t(n));
        // Tested after the append, so a command of exactly 4096 bytes passes and the string
        // outgrows the bound by at most one buffer.
        if (command.size() > kMaxShellCommand) return std::nullopt;
    }
}

} // namespace

std::optional<std::string> FormatOpenCommand(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath[0] != '/' || HasControlOrQuote(absolutePath))
        return std::nullopt;
    // The path /a/b.rvk becomes [open("/a/b.rvk")]. The frame takes 7 bytes before the path and 3
    // after it, so the longest path that fits the bound is 4086 bytes.
    std::string command = kOpenPrefix + absolutePath + "\")]";
    if (command.size() > kMaxShellCommand) return std::nullopt;
    return command;
}

std::optional<std::string> ParseOpenCommand(const std::string& command) {
    // sizeof counts the terminating zero, hence 8 - 1 = 7 characters to compare and skip.
    const size_t prefix = sizeof kOpenPrefix - 1;
    if (command.compare(0, prefix, kOpenPrefix) != 0) return std::nullopt;
    const size_t end = command.find('"', prefix);
    if (end == std::string::npos) return std::nullopt;
    // Text after the closing quote is ignored, and [open("")] yields an empty path, which is still
    // a value and not a refusal.
    return command.substr(prefix, end - prefix);
}

bool SendShellCommand(const std::string& socketPath, const std::string& command, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    size_t done = 0;
    while (ok && done < command.size()) {
        // MSG_NOSIGNAL turns a peer that closed early into an error return; without it SIGPIPE
        // would end this process.
        const ssize_t n = send(fd, command.data() + done, command.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // Closes only the sending half: the receiver needs the end of input to finish its read, and
    // the answer still has to come back.
    ok = ok && shutdown(fd, SHUT_WR) == 0;
    char answer = 0;
    ok = ok && WaitFor(fd, POLLIN, NowMs() + timeoutMs) && read(fd, &answer, 1) == 1;
    close(fd);
    return ok;
}

struct ShellCommandServer::Impl {
    int listenFd;
    Handler handler;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer retry;
    std::deque<std::string> waiting;

    void RunWaiting() {
        if (!MainLoopIdle()) {
            retry.start(kRetryMs);
            return;
        }
        while (!waiting.empty()) {
            // Copied and removed before the call, so a handler that enters a nested loop leaves no
            // half-handled command at the front.
            const std::string command = waiting.front();
            waiting.pop_front();
            handler(command);
        }
    }
};

ShellCommandServer::ShellCommandServer(int listenFd, Handler handler)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->listenFd = listenFd;
    m_impl->handler = std::move(handler);
    m_impl->retry.setSingleShot(true);
    QObject::connect(&m_impl->retry, &QTimer::timeout,
                     [impl = m_impl.get()] { impl->RunWaiting(); });
    if (listenFd >= 0) {
        m_impl->notifier = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
        QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated,
                         [this] { AcceptPending(); });
    }
}

ShellCommandServer::~ShellCommandServer() = default;

void ShellCommandServer::AcceptPending() {
    const int fd = accept4(m_impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Only a program of this user may hand us a file.
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool sameUser = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                          length == sizeof peer && peer.uid == geteuid();
    std::optional<std::string> command = sameUser ? ReadCommand(fd) : std::nullopt;
    // Parsed before the answer goes out, so a sender is never told that a malformed command was
    // taken.
    if (command && ParseOpenCommand(*command)) {
        const char taken = 1;
        (void)!write(fd, &taken, 1);
        m_impl->waiting.push_back(*command);
        // A zero delay runs the handler from the event loop, after this connection is closed, and
        // cuts short a retry already counting down.
        m_impl->retry.start(0);
    }
    close(fd);
}

size_t ShellCommandServer::Waiting() const {
    return m_impl->waiting.size();
}

bool ShellCommandServer::MainLoopIdle() {
    return Application::NestedLoopLevel() == 0 && PumpedWaitDepth() == 0;
}

} // namespace rvk::framework
