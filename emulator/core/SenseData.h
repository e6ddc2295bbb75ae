#pragma once
// Sense as a drive reports it, and its fixed-format bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk::emulator {

struct SenseData {
    static constexpr uint8_t kCurrent = 0x70;
    static constexpr uint8_t kDeferred = 0x71;
    static constexpr size_t kFixedLength = 18;

    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool filemark = false;
    bool endOfMedium = false;
    bool incorrectLength = false;
    bool informationValid = false;
    uint32_t information = 0;
    // 0x70 or 0x71 give fixed format with the valid bit; anything else is written as it is,
    // so that tests can hand the program a form it must refuse.
    uint8_t responseCode = kCurrent;

    // Fixed format: 18 bytes, additional length 10.
    std::vector<uint8_t> Bytes() const;
};

} // namespace rvk::emulator
