#pragma once
// One drive's pass-through: runs a command to its end and reports what happened. The manager
// talks to drives only through this, so its request handling is tested with a scripted link.
#include "SgioResult.h"
#include "aspi/Aspi.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace rvk::aspi::sgio {

// The time-out a drive gets for a command: the request's own (SRB_TimeoutSec) and a margin, so
// that the caller's time-out comes first and a drive that never answers frees its line a
// minute after it; without end for kAspiNoTimeout; 180 s for a request that gives none.
inline constexpr unsigned kSgioDefaultTimeoutMs = 180000;
inline constexpr unsigned kSgioTimeoutMarginMs = 60000;
inline constexpr unsigned kSgioNoTimeoutMs = 0xFFFFFFFFu;
inline unsigned SgioTimeoutMs(uint16_t timeoutField) {
    if (timeoutField == 0) return kSgioDefaultTimeoutMs;
    if (timeoutField == kAspiNoTimeout) return kSgioNoTimeoutMs;
    return unsigned(timeoutField) * 1000 + kSgioTimeoutMarginMs;
}

enum class DataDirection { None, In, Out };

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// A command with its own (bounce) data buffer, so the caller's buffer is never handed to the
// kernel and can be given up on at any time.
struct ScsiCommand {
    uint8_t cdb[16] = {};
    uint8_t cdbLen = 0;
    DataDirection direction = DataDirection::None;
    std::unique_ptr<uint8_t, FreeDeleter> data;
    uint32_t dataLen = 0;
    uint8_t sense[32] = {};
    unsigned timeoutMs = 0; // how long the drive may take (SgioTimeoutMs)
};

class ScsiLink {
public:
    virtual ~ScsiLink() = default;
    virtual SgioOutcome Execute(ScsiCommand& command) = 0;
};

} // namespace rvk::aspi::sgio
