#pragma once
// One drive's pass-through: runs a command to its end and reports what happened. The manager
// talks to drives only through this, so its request handling is tested with a scripted link.
#include "SgioResult.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace rvk::aspi::sgio {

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
};

class ScsiLink {
public:
    virtual ~ScsiLink() = default;
    virtual SgioOutcome Execute(ScsiCommand& command) = 0;
};

} // namespace rvk::aspi::sgio
