#pragma once
// Little-endian field access for the records kept byte for byte in the test files. Records
// are written and read field by field, never by casting a structure over the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rvk::ByteLayout {

inline void PutU8(uint8_t* p, size_t at, uint8_t v) {
    p[at] = v;
}
inline void PutU16(uint8_t* p, size_t at, uint16_t v) {
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = uint8_t(v >> (8 * i));
}
inline void PutU64(uint8_t* p, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[at + i] = uint8_t(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p, size_t at) {
    return uint16_t(p[at] | p[at + 1] << 8);
}
inline uint32_t GetU32(const uint8_t* p, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | p[at + i];
    return v;
}
inline uint64_t GetU64(const uint8_t* p, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[at + i];
    return v;
}
// A fixed text field: at most size - 1 characters and a NUL, the rest zero.
inline void PutText(uint8_t* p, size_t at, size_t size, const char* text) {
    std::memset(p + at, 0, size);
    if (!text) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(p + at, text, n);
}
// Reads a fixed text field into out (size bytes), always NUL-terminated.
inline void GetText(const uint8_t* p, size_t at, size_t size, char* out) {
    std::memcpy(out, p + at, size);
    out[size - 1] = 0;
}

} // namespace rvk::ByteLayout
