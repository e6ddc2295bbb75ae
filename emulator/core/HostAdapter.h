#pragma once
#include <cstdint>

namespace rvk::emulator {

struct HostAdapter {
    uint8_t number = 0;
    uint8_t ownId = 7;
    uint8_t maxTargets = 8; // as reported; 0 is reported as 0 and means 8
    unsigned TargetCount() const { return maxTargets ? maxTargets : 8u; }
};

} // namespace rvk::emulator
