#pragma once
// A scripted loader on the master side of a pseudo-terminal: it answers each byte the program
// sends by a responder that sees the byte and the line speed the program has set, and records
// what came at which speed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoaderPeer {
public:
    using Responder = std::function<std::string(uint8_t byte, uint32_t baud)>;

    LoaderPeer();
    ~LoaderPeer();
    LoaderPeer(const LoaderPeer&) = delete;
    LoaderPeer& operator=(const LoaderPeer&) = delete;

    bool Valid() const { return m_master >= 0; }
    const std::string& SlaveName() const { return m_slave; }
    int Master() const { return m_master; }

    void SetResponder(Responder responder);
    // The i-th byte received gets replies[i] (none past the end).
    static Responder Script(std::vector<std::string> replies);

    std::string Received() const;
    std::vector<uint32_t> Bauds() const;
    void Clear();
    // Waits (at most a few seconds) until count bytes have come in all.
    bool WaitReceived(size_t count) const;
    // The speed the program's side holds now.
    uint32_t Baud() const;

private:
    void Run();

    int m_master = -1;
    std::string m_slave;
    mutable std::mutex m_lock;
    Responder m_responder;
    std::string m_received;
    std::vector<uint32_t> m_bauds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
