#pragma once
// One emulated USB analog module: what its bench line says, the samples it has latched and its
// receive queue. A reply joins the queue at once but may be read only from the program time it
// is due. Requests: 'V' the version, 'I' reset (drops the latched samples), 'S' latch a sample
// of the analyzer's signals, 'G' send the latched samples as records and drop them.
#include "ModuleRecord.h"
#include "ModuleSetup.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

class UsbModule {
public:
    // How long a punctual module takes to answer, well inside the 100 ms the program allows.
    static constexpr uint32_t kReplyMs = 10;

    // Samples latched and not yet sent; more 'S' requests are dropped.
    static constexpr size_t kMaxLatched = 4096;

    // Looks at the analyzer's signals now.
    using Sampler = std::function<ModuleSample()>;

    explicit UsbModule(const ModuleSetup& setup) : m_setup(setup) {}

    // The setup with the faults as they stand (a used 'G' fault is gone).
    ModuleSetup Setup() const;
    // The keys given ("fail-open", "late-ms", "silent", "partial", "burst") take their values
    // from faults.
    void SetFaults(const ModuleSetup& faults, const std::set<std::string>& given);
    bool IsOpen() const;

    // One handle at a time; false with the reason when it cannot be opened.
    bool Open(std::string& why);
    void Close();

    // Requests from the host, taken at program time now; sampler serves the 'S' requests
    // (without one a sample is all zeros).
    void Write(const uint8_t* data, size_t size, uint64_t now, const Sampler& sampler = {});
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
    void SendLatched(uint64_t now);

    mutable std::mutex m_lock;
    ModuleSetup m_setup;
    bool m_open = false;
    std::deque<Pending> m_receive;
    std::vector<RecordWords> m_latched;
};

} // namespace rvk::emulator
