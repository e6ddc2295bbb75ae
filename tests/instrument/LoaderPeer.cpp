/*
 * Plays the device end of a pseudo-terminal from a thread of its own. Each byte read is stored
 * with the current line speed and handed to the responder, whose reply goes back on the same
 * descriptor. The log and the responder are shared with the test's thread under one mutex, and the
 * getters return copies, so a test can look while the thread runs.
 */
#include "LoaderPeer.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

uint32_t BaudOf(speed_t s) {
    switch (s) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

} // namespace

// On failure the descriptor stays -1 and no thread starts, which is what Valid() reports.
LoaderPeer::LoaderPeer() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        close(m_master);
        m_master = -1;
        return;
    }
    m_slave = ptsname(m_master);
    m_thread = std::thread([this] { Run(); });
}

// The join comes before the close, so the thread never polls a closed descriptor. It sees the stop
// flag within about 20 ms, the poll timeout.
LoaderPeer::~LoaderPeer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_master >= 0) close(m_master);
}

void LoaderPeer::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_responder = std::move(responder);
}

// The position is held by shared pointer, so copies of the responder advance together. An empty
// entry uses up a turn: {"", "1"} answers only the second byte.
LoaderPeer::Responder LoaderPeer::Script(std::vector<std::string> replies) {
    auto state =
        std::make_shared<std::pair<std::vector<std::string>, size_t>>(std::move(replies), 0);
    return [state](uint8_t, uint32_t) {
        auto& [list, next] = *state;
        return next < list.size() ? list[next++] : std::string();
    };
}

std::string LoaderPeer::Received() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

std::vector<uint32_t> LoaderPeer::Bauds() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bauds;
}

// Gives up after 500 rounds of 10 ms; the count starts anew at Clear().
bool LoaderPeer::WaitReceived(size_t count) const {
    for (int i = 0; i < 500; ++i) {
        if (Received().size() >= count) return true;
        usleep(10000);
    }
    return false;
}

void LoaderPeer::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.clear();
    m_bauds.clear();
}

uint32_t LoaderPeer::Baud() const {
    termios t{};
    return tcgetattr(m_master, &t) == 0 ? BaudOf(cfgetospeed(&t)) : 0;
}

void LoaderPeer::Run() {
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        int n = poll(&p, 1, 20);
        if (n <= 0) continue;
        if (!(p.revents & POLLIN)) {
            // No one has the program's side open: nothing to read yet.
            usleep(5000);
            continue;
        }
        uint8_t buf[64];
        ssize_t got = read(m_master, buf, sizeof buf);
        if (got <= 0) {
            usleep(5000);
            continue;
        }
        for (ssize_t i = 0; i < got; ++i) {
            const uint32_t baud = Baud();
            std::string reply;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.push_back(static_cast<char>(buf[i]));
                m_bauds.push_back(baud);
                // Called with the lock held, so a responder must not call back into the peer's
                // locking methods.
                if (m_responder) reply = m_responder(buf[i], baud);
            }
            if (!reply.empty()) (void)!write(m_master, reply.data(), reply.size());
        }
    }
}
