#pragma once
// One command as a device model sees it, and what the model answers.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk::emulator {

enum class DataDirection : uint8_t { None, In, Out };

// "in", "out" or "none", as the bus protocol and the logs write it.
inline const char* DirectionName(DataDirection direction) {
    return direction == DataDirection::In ? "in" : direction == DataDirection::Out ? "out" : "none";
}

struct ScsiCommand {
    std::vector<uint8_t> cdb;
    DataDirection direction = DataDirection::None;
    // The initiator's buffer length: the most that can be transferred either way.
    uint32_t transferLength = 0;
    std::vector<uint8_t> dataOut;

    uint8_t Opcode() const { return cdb.empty() ? 0 : cdb[0]; }
};

struct ScsiResponse {
    uint8_t targetStatus = 0;   // STATUS_GOOD
    std::vector<uint8_t> sense; // fixed format, with a check condition
    // What the device would send; the bus cuts it to the initiator's buffer.
    std::vector<uint8_t> dataIn;
};

} // namespace rvk::emulator
