/*
 * Wraps a Unix-domain stream socket that it owns and closes. Writes go straight to the socket,
 * while reads pass through m_buffer, where m_start marks the first unread byte and Fill appends
 * what the socket delivers. Lines, blocks and the rest of the stream are all taken from that
 * buffer, so these reads can be mixed without losing bytes received early.
 */
#include "SocketConnection.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace rvk::emulator {

SocketConnection::~SocketConnection() {
    Close();
}

bool SocketConnection::Connect(const std::string& path) {
    Close();
    sockaddr_un address{};
    // The path must leave room for its final zero byte, which the memcpy below copies too.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SocketConnection::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    // Unread bytes of the old stream must not turn up in the next connection.
    m_buffer.clear();
    m_start = 0;
}

void SocketConnection::Shutdown() {
    // m_fd is kept, so the descriptor number cannot be reused under a thread still reading from
    // it.
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

void SocketConnection::SetReadTimeout(int realMs) {
    if (m_fd < 0) return;
    timeval tv{};
    tv.tv_sec = realMs / 1000;
    // 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = (realMs % 1000) * 1000;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool SocketConnection::WriteAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process. One send may take only part of the data, hence the loop.
        ssize_t n = send(m_fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool SocketConnection::Fill() {
    if (m_fd < 0) return false;
    // Dropping the read bytes first keeps the buffer from growing over a long session. Indices
    // into it are stale after this.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(m_start));
        m_start = 0;
    }
    char chunk[65536];
    ssize_t n;
    do {
        n = recv(m_fd, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    // 0 is the end of the stream; a negative value is an error or an expired read timeout. Callers
    // cannot tell them apart.
    if (n <= 0) return false;
    m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    return true;
}

bool SocketConnection::ReadLine(std::string& line) {
    size_t scanned = m_start;
    for (;;) {
        for (size_t i = scanned; i < m_buffer.size(); ++i) {
            if (m_buffer[i] == '\n') {
                line.assign(m_buffer.begin() + long(m_start), m_buffer.begin() + long(i));
                m_start = i + 1;
                return true;
            }
        }
        if (m_buffer.size() - m_start > kMaxLine) return false;
        // Bytes already searched are skipped next time. With m_start 10 and 15 bytes held, scanned
        // becomes 5, since Fill moves the 5 unread bytes to index 0.
        scanned = m_buffer.size() - m_start;
        if (!Fill()) return false;
        // Fill moved the unread bytes to the front.
    }
}

// On false, out may be partly written and those bytes are gone from the stream.
bool SocketConnection::ReadExact(uint8_t* out, size_t size) {
    while (size > 0) {
        if (m_start == m_buffer.size() && !Fill()) return false;
        size_t n = std::min(size, m_buffer.size() - m_start);
        std::memcpy(out, m_buffer.data() + m_start, n);
        m_start += n;
        out += n;
        size -= n;
    }
    return true;
}

std::string SocketConnection::ReadAll() {
    while (Fill()) {
    }
    std::string text(m_buffer.begin() + long(m_start), m_buffer.end());
    m_start = m_buffer.size();
    return text;
}

} // namespace rvk::emulator
