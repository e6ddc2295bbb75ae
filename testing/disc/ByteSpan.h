#pragma once
// Reading drive replies and sectors as byte spans. A byte past the end of the span reads as
// zero, as a byte the drive did not send reads in a zeroed buffer, so that no reply, however
// short or long it claims to be, is read outside its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace rvk::disc {

using Bytes = std::span<const uint8_t>;

inline uint8_t ByteAt(Bytes b, size_t at) {
    return at < b.size() ? b[at] : 0;
}
inline uint32_t Be16(Bytes b, size_t at) {
    return uint32_t(ByteAt(b, at)) << 8 | ByteAt(b, at + 1);
}
inline uint32_t Be24(Bytes b, size_t at) {
    return Be16(b, at) << 8 | ByteAt(b, at + 2);
}
inline uint32_t Be32(Bytes b, size_t at) {
    return Be16(b, at) << 16 | Be16(b, at + 2);
}
inline uint32_t Le16(Bytes b, size_t at) {
    return uint32_t(ByteAt(b, at + 1)) << 8 | ByteAt(b, at);
}
inline uint32_t Le32(Bytes b, size_t at) {
    return Le16(b, at + 2) << 16 | Le16(b, at);
}
// The span's bytes from at, at most n of them (fewer, or none, where the span ends).
inline Bytes Part(Bytes b, size_t at, size_t n) {
    if (at >= b.size()) return {};
    return b.subspan(at, std::min(n, b.size() - at));
}
// True when the bytes at at are exactly text (its size counts: a terminating zero written
// into the view is compared too).
inline bool HasText(Bytes b, size_t at, std::string_view text) {
    return at <= b.size() && text.size() <= b.size() - at &&
           std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}
// The n-byte text field at at, up to its first zero byte.
inline std::string TextField(Bytes b, size_t at, size_t n) {
    const Bytes field = Part(b, at, n);
    std::string text(field.begin(), field.end());
    return text.substr(0, text.find('\0'));
}

} // namespace rvk::disc
