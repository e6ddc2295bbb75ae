/*
 * Reads or writes a document's bytes in memory, with m_at as the read position, which never passes
 * the end of m_bytes. Word reads go through Fixed and word writes through Write. After the first
 * failure reads yield nothing or 0 and writes are dropped, so a caller may run through and check
 * once at the end.
 */
#include "framework/CArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rvk::framework {

CArchive::CArchive(Mode mode, std::string filePath, std::vector<uint8_t> bytes)
    : m_mode(mode), m_filePath(std::move(filePath)), m_bytes(std::move(bytes)) {
    if (mode == store) m_bytes.clear();
}

size_t CArchive::Read(void* out, size_t n) {
    if (m_mode != load || m_error != none) return 0;
    const size_t count = std::min(n, m_bytes.size() - m_at);
    if (count) std::memcpy(out, m_bytes.data() + m_at, count);
    m_at += count;
    return count;
}

// The span points into m_bytes, so it must not outlive the archive.
std::span<const uint8_t> CArchive::ReadRest() {
    if (m_mode != load || m_error != none) return {};
    const std::span<const uint8_t> rest(m_bytes.data() + m_at, m_bytes.size() - m_at);
    m_at = m_bytes.size();
    return rest;
}

// Clears out first, so a failed read gives 0. With 3 bytes left, a 4-byte read sets endOfFile and
// leaves m_at where it was.
bool CArchive::Fixed(void* out, size_t n) {
    std::memset(out, 0, n);
    if (m_mode != load || m_error != none) return false;
    if (m_bytes.size() - m_at < n) {
        Fail(endOfFile);
        return false;
    }
    std::memcpy(out, m_bytes.data() + m_at, n);
    m_at += n;
    return true;
}

uint8_t CArchive::ReadU8() {
    uint8_t b = 0;
    Fixed(&b, 1);
    return b;
}

uint16_t CArchive::ReadU16() {
    uint8_t b[2];
    Fixed(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t CArchive::ReadU32() {
    uint8_t b[4];
    Fixed(b, 4);
    // Each byte is widened before its shift, since a high byte shifted by 24 would not fit a
    // signed int.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float CArchive::ReadFloat() {
    return std::bit_cast<float>(ReadU32());
}

void CArchive::Write(const void* data, size_t n) {
    if (m_mode != store || m_error != none || n == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void CArchive::WriteU16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void CArchive::WriteFloat(float v) {
    WriteU32(std::bit_cast<uint32_t>(v));
}

void CArchive::Fail(Error error) {
    if (m_error == none) m_error = error;
}

} // namespace rvk::framework
