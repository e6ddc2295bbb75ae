#pragma once
// Raw CD sectors as a drive reads them: sync pattern, header (BCD time and mode), the XA
// sub-header, EDC and the P and Q parity of the layered error correction.
#include <cstddef>
#include <cstdint>

namespace rvk::emulator {

class SectorEncoder {
public:
    // Mode 1: user data at 16, EDC at 2064, parity from 2076.
    static void EncodeMode1(int32_t lba, const uint8_t data[2048], uint8_t out[2352]);
    // Mode 2 XA form 1: sub-header at 16, user data at 24, EDC at 2072, parity from 2076.
    static void EncodeMode2Form1(int32_t lba, const uint8_t data[2048], uint8_t out[2352]);
    // Sync and header only, with a given mode byte (run-out blocks carry 0xE0 | mode).
    static void WriteHeader(int32_t lba, uint8_t mode, uint8_t out[2352]);
    static uint32_t Edc(const uint8_t* data, size_t size);
    // The CRC-16 of the Q sub-channel and of CD-Text packs (x^16 + x^12 + x^5 + 1, inverted).
    static uint16_t Crc16(const uint8_t* data, size_t size);

private:
    static void Parity(uint8_t sector[2352]);
};

} // namespace rvk::emulator
