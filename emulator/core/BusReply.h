#pragma once
// How one SCSI request ends, as the bus sends it back to the manager.
#include <cstdint>
#include <vector>

namespace rvk::emulator {

struct BusReply {
    uint8_t requestStatus = 0x01; // SS_COMP
    uint8_t hostStatus = 0;
    uint8_t targetStatus = 0;
    std::vector<uint8_t> sense;
    std::vector<uint8_t> data; // never longer than the initiator's buffer
    uint32_t delayMs = 0;
    bool hang = false;
    bool noEvent = false;
};

} // namespace rvk::emulator
