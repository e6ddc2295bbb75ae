/*
 * Converts between UTF-8 and the two encodings of the stored texts, one code point at a time.
 * Decoding turns a byte, or one or two UTF-16 units, into a code point that AppendUtf8 writes;
 * encoding takes a code point from NextUtf8 and finds its byte with EncodeOne. Both directions use
 * kHigh, so changing an entry changes reading and writing together.
 */
#include "Windows1252.h"

namespace rvk::files {

namespace {

// 0x80 to 0x9F; the rest of the bytes are their own code points.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each trailing byte carries six bits under the mark 10, so U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The code point at text[i] and its length; a length of 0 for a byte that starts no valid
// sequence (overlong forms, surrogates and values past U+10FFFF included).
char32_t NextUtf8(const std::string& text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b = byte(i);
    length = 0;
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // C0 and C1 could start only overlong forms, so they count as invalid, as does a stray
    // continuation byte. F5 and above pass the E0 test here and are set back to 0 below.
    size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) n = 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    length = n;
    return c;
}

uint8_t EncodeOne(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c) return uint8_t(0x80 + k);
    return '?';
}

} // namespace

std::string DecodeWindows1252(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const uint8_t b : bytes)
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    return out;
}

std::string EncodeWindows1252(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        const char32_t c = NextUtf8(utf8, i, length);
        out += char(length ? EncodeOne(c) : '?');
        // A bad byte costs one "?" and one step, so a valid character right after it is still
        // found.
        i += length ? length : 1;
    }
    return out;
}

std::string DecodeUtf16(std::span<const uint8_t> bytes) {
    std::string out;
    // An odd last byte forms no unit and is dropped.
    const size_t units = bytes.size() / 2;
    const auto unit = [&](size_t k) { return char32_t(bytes[2 * k] | bytes[2 * k + 1] << 8); };
    for (size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < units && unit(k + 1) >= 0xDC00 &&
            unit(k + 1) < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace rvk::files
