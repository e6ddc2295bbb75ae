#pragma once
// How the fuzz targets cut their input into a decoder's arguments, and how the seed maker
// writes inputs of the same layout: fixed fields first, then the replies, each cut to at most
// its size (the last takes what is left).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace fuzzinput {

class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data, size) {}
    uint8_t Byte() { return m_data.empty() ? 0 : Take(1)[0]; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    std::span<const uint8_t> Take(size_t n) {
        const std::span<const uint8_t> part = m_data.first(std::min(n, m_data.size()));
        m_data = m_data.subspan(part.size());
        return part;
    }
    std::span<const uint8_t> Rest() { return Take(m_data.size()); }

private:
    std::span<const uint8_t> m_data;
};

// The writer's side of a cursor.
class Writer {
public:
    Writer& Byte(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    Writer& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(v >> (8 * i)));
        return *this;
    }
    // Exactly n bytes: the reply, padded or cut.
    Writer& Part(const std::vector<uint8_t>& reply, size_t n) {
        std::vector<uint8_t> part(reply.begin(),
                                  reply.begin() + std::ptrdiff_t(std::min(n, reply.size())));
        part.resize(n, 0);
        m_bytes.insert(m_bytes.end(), part.begin(), part.end());
        return *this;
    }
    Writer& Rest(const std::vector<uint8_t>& reply) {
        m_bytes.insert(m_bytes.end(), reply.begin(), reply.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A decoder's promise broken: a crash the fuzzer reports with its input.
inline void Check(bool promise) {
    if (!promise) std::abort();
}

} // namespace fuzzinput
