#pragma once
// The drive commands of one disc read. While an object lives, every command of the drive runs
// on a helper thread as the user-interface thread goes on handling messages. The first command
// that finds the disc gone (no medium, or the medium changed) or the drive stalled (a wait
// that ran out, a drive busy or not ready for good) ends the read, as does the read's time
// bound; the commands after that are refused without reaching the drive.
#include <cstdint>
#include <functional>

#include "ScsiResult.h"

class CRVKDevice;

namespace rvk {

class DiscReadCommands {
public:
    enum class End { None, NoDisc, Unreadable };

    DiscReadCommands(CRVKDevice& device, uint32_t boundMs);
    ~DiscReadCommands();
    DiscReadCommands(const DiscReadCommands&) = delete;
    DiscReadCommands& operator=(const DiscReadCommands&) = delete;

    End Ended() const { return m_end; }
    // Program time spent outside the read (an operator's dialog) does not count to its bound.
    void ExtendBound(uint64_t ms) { m_deadline += ms; }

    // The end that the device's state after a command means, a command block that ran.
    static End Judge(const CRVKDevice& device);

private:
    ScsiResult Run(const std::function<ScsiResult()>& command);

    CRVKDevice& m_device;
    uint64_t m_deadline;
    End m_end = End::None;
    uint32_t m_savedAttentionRetry;
};

} // namespace rvk
