/*
 * Encodes sense fields as 18 bytes; a current error with valid information starts with 0xF0, and
 * key 3 with a filemark makes byte 2 0x83.
 */
#include "SenseData.h"

namespace rvk::emulator {

std::vector<uint8_t> SenseData::Bytes() const {
    std::vector<uint8_t> b(kFixedLength, 0);
    bool fixed = responseCode == kCurrent || responseCode == kDeferred;
    b[0] = fixed ? uint8_t(responseCode | (informationValid ? 0x80 : 0)) : responseCode;
    b[2] = uint8_t((key & 0x0F) | (filemark ? 0x80 : 0) | (endOfMedium ? 0x40 : 0) |
                   (incorrectLength ? 0x20 : 0));
    b[3] = uint8_t(information >> 24);
    b[4] = uint8_t(information >> 16);
    b[5] = uint8_t(information >> 8);
    b[6] = uint8_t(information);
    // Counts the bytes after byte 7: 18 - 8.
    b[7] = 10;
    b[12] = asc;
    b[13] = ascq;
    return b;
}

} // namespace rvk::emulator
