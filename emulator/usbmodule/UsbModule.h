#pragma once
// One emulated USB analog module: what its bench line says, and its receive queue. A reply
// joins the queue at once but may be read only from the program time it is due.
#include "ModuleSetup.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

class UsbModule {
public:
    // How long a punctual module takes to answer, well inside the 100 ms the program allows.
    static constexpr uint32_t kReplyMs = 10;

    explicit UsbModule(const ModuleSetup& setup) : m_setup(setup) {}

    ModuleSetup Setup() const;
    void SetFailOpen(bool failOpen);
    void SetLateMs(uint32_t lateMs);
    bool IsOpen() const;

    // One handle at a time; false with the reason when it cannot be opened.
    bool Open(std::string& why);
    void Close();

    // Requests from the host, taken at program time now.
    void Write(const uint8_t* data, size_t size, uint64_t now);
    size_t Available(uint64_t now) const;
    std::vector<uint8_t> Take(size_t most, uint64_t now);
    // When the next reply not yet due becomes due.
    std::optional<uint64_t> NextDue(uint64_t now) const;
    void FlushReceive();

private:
    struct Pending {
        uint64_t due;
        uint8_t byte;
    };
    void Queue(const std::string& reply, uint64_t now);

    mutable std::mutex m_lock;
    ModuleSetup m_setup;
    bool m_open = false;
    std::deque<Pending> m_receive;
};

} // namespace rvk::emulator
