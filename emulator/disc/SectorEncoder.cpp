#include "SectorEncoder.h"

#include "CdAddress.h"

#include <array>
#include <cstring>

namespace rvk::emulator {

namespace {

struct Tables {
    std::array<uint8_t, 256> gfTimes2{}; // multiplication by alpha in GF(2^8)
    std::array<uint8_t, 256> gfDivide3{};
    std::array<uint32_t, 256> edc{};
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            gfTimes2[i] = uint8_t(j);
            gfDivide3[i ^ j] = uint8_t(i);
            uint32_t e = i;
            for (int k = 0; k < 8; ++k)
                e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

// One parity set over the sector's bytes from 12 (ECMA-130 annex A).
void ParitySet(const uint8_t* src, uint32_t majorCount, uint32_t minorCount, uint32_t majorMult,
               uint32_t minorInc, uint8_t* dest) {
    const uint32_t size = majorCount * minorCount;
    for (uint32_t major = 0; major < majorCount; ++major) {
        uint32_t index = (major >> 1) * majorMult + (major & 1);
        uint8_t a = 0, b = 0;
        for (uint32_t minor = 0; minor < minorCount; ++minor) {
            uint8_t value = src[index];
            index += minorInc;
            if (index >= size) index -= size;
            a ^= value;
            b ^= value;
            a = T().gfTimes2[a];
        }
        a = T().gfDivide3[T().gfTimes2[a] ^ b];
        dest[major] = a;
        dest[major + majorCount] = a ^ b;
    }
}

void PutEdc(uint8_t* at, uint32_t edc) {
    at[0] = uint8_t(edc);
    at[1] = uint8_t(edc >> 8);
    at[2] = uint8_t(edc >> 16);
    at[3] = uint8_t(edc >> 24);
}

} // namespace

uint32_t SectorEncoder::Edc(const uint8_t* data, size_t size) {
    uint32_t edc = 0;
    for (size_t i = 0; i < size; ++i)
        edc = (edc >> 8) ^ T().edc[(edc ^ data[i]) & 0xFF];
    return edc;
}

uint16_t SectorEncoder::Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return uint16_t(~crc);
}

void SectorEncoder::WriteHeader(int32_t lba, uint8_t mode, uint8_t out[2352]) {
    out[0] = 0;
    std::memset(out + 1, 0xFF, 10);
    out[11] = 0;
    Msf msf = MsfOfLba(lba);
    out[12] = ToBcd(msf.m);
    out[13] = ToBcd(msf.s);
    out[14] = ToBcd(msf.f);
    out[15] = mode;
}

void SectorEncoder::Parity(uint8_t sector[2352]) {
    ParitySet(sector + 12, 86, 24, 2, 86, sector + 2076);
    ParitySet(sector + 12, 52, 43, 86, 88, sector + 2248);
}

void SectorEncoder::EncodeMode1(int32_t lba, const uint8_t data[2048], uint8_t out[2352]) {
    std::memset(out, 0, 2352);
    WriteHeader(lba, 1, out);
    std::memcpy(out + 16, data, 2048);
    PutEdc(out + 2064, Edc(out, 2064));
    Parity(out);
}

void SectorEncoder::EncodeMode2Form1(int32_t lba, const uint8_t data[2048], uint8_t out[2352]) {
    std::memset(out, 0, 2352);
    WriteHeader(lba, 2, out);
    static const uint8_t kSubHeader[4] = {0, 0, 0x08, 0}; // file, channel, submode data, coding
    std::memcpy(out + 16, kSubHeader, 4);
    std::memcpy(out + 20, kSubHeader, 4);
    std::memcpy(out + 24, data, 2048);
    PutEdc(out + 2072, Edc(out + 16, 2056));
    // Form 1 parity is computed with the header taken as zero.
    uint8_t header[4];
    std::memcpy(header, out + 12, 4);
    std::memset(out + 12, 0, 4);
    Parity(out);
    std::memcpy(out + 12, header, 4);
}

} // namespace rvk::emulator
