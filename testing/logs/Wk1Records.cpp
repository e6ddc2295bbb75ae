/*
 * Encodes worksheet records as bytes appended to a string. Each writer puts out a header with
 * opcode and body length, then exactly that many body bytes; a reader steps from record to record
 * by that length, so the two must agree. Label text is first decoded from UTF-8 and mapped to
 * single code page 850 bytes.
 */
#include "Wk1Records.h"

#include <cstring>

namespace rvk::logs {

namespace {

// The characters of code page 850's upper half, 0x80 to 0xFF.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Low byte first on any host: 0x0406 is stored as 06 04.
void Put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void Header(std::string& out, uint16_t opcode, size_t length) {
    Put16(out, opcode);
    Put16(out, uint16_t(length));
}

// The next code point of s from i on, i moved past it; -1 for a bad sequence (one byte used).
long NextCodePoint(const std::string& s, size_t& i) {
    const auto b = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t lead = b(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte's top bits give the number of continuation bytes, 1 to 3; a stray continuation
    // byte or an invalid lead gives -1.
    const int extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    // The last continuation byte must lie inside the string, or the loop below would read past its
    // end.
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return -1;
    }
    // Keeps the lead's payload bits. For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 is 0xE9.
    long cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static constexpr long kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past the
    // Unicode range.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += size_t(extra) + 1;
    return cp;
}

} // namespace

std::string ToCodePage850(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const long cp = NextCodePoint(utf8, i);
        char c = '?';
        if (cp > 0 && cp < 0x80) {
            c = char(cp);
        } else if (cp >= 0x80) {
            // The table index is the byte less 0x80: 0xE9 sits at index 2 and becomes 0x82.
            for (int k = 0; k < 128; ++k)
                if (kCp850High[k] == cp) c = char(0x80 + k);
        }
        out.push_back(c);
    }
    return out;
}

void WriteWk1Bof(std::string& file) {
    Header(file, kWk1Bof, 2);
    Put16(file, kWk1Version);
}

void WriteWk1Integer(int16_t value, uint16_t row, uint16_t column, std::string& file) {
    // Body of 7: format byte, column, row and value. Column is stored before row, the reverse of
    // the parameter order.
    Header(file, kWk1Integer, 7);
    file.push_back(char(0x00));
    Put16(file, column);
    Put16(file, row);
    Put16(file, uint16_t(value));
}

void WriteWk1Number(double value, uint8_t decimals, uint16_t row, uint16_t column,
                    std::string& file) {
    Header(file, kWk1Number, 13);
    file.push_back(char(decimals));
    Put16(file, column);
    Put16(file, row);
    uint64_t bits;
    // Copies the double's bit pattern, so the shifts below can emit it low byte first whatever the
    // host's byte order.
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        file.push_back(char((bits >> (8 * k)) & 0xFF));
}

void WriteWk1Label(const std::string& text, uint16_t row, uint16_t column, std::string& file) {
    std::string stored = ToCodePage850(text);
    // Cut after the conversion, when each character is one byte, so none is split.
    if (stored.size() > kWk1LabelMax) stored.resize(kWk1LabelMax);
    // The 7 extra bytes are the format byte, column, row, prefix character and closing NUL; "AB"
    // gives a length of 9.
    Header(file, kWk1Label, stored.size() + 7);
    file.push_back(char(0xFF));
    Put16(file, column);
    Put16(file, row);
    file.push_back(',');
    file += stored;
    file.push_back('\0');
}

// Must come last: AddWk1Line finds this record and writes the next line over it.
void WriteWk1Eof(std::string& file) {
    Header(file, kWk1Eof, 0);
}

} // namespace rvk::logs
