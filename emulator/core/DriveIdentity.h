#pragma once
// Who a drive is on the bus and what its INQUIRY says.
#include <cstdint>
#include <string>

namespace rvk::emulator {

struct ScsiAddress {
    uint8_t ha = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    bool operator==(const ScsiAddress&) const = default;
    auto operator<=>(const ScsiAddress&) const = default;
};

struct DriveIdentity {
    ScsiAddress address;
    uint8_t peripheralType = 5; // low 5 bits of INQUIRY byte 0
    bool removable = false;
    std::string vendor;      // 8 bytes, blank padded
    std::string product;     // 16 bytes, blank padded
    std::string revision;    // 4 bytes, blank padded
    uint8_t ansiVersion = 2; // low 3 bits of INQUIRY byte 2
    uint8_t flags = 0;       // INQUIRY byte 7
    char letter = 0;         // upper case, 0 for none
};

} // namespace rvk::emulator
