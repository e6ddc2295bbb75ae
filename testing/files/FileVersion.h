#pragma once
// The version of a test file from its header: a type, a major digit and a number kept exactly,
// in ten-thousandths (2.43 is 24300), so that no threshold is missed by rounding.
#include <cstdint>
#include <span>

namespace rvk::files {

// The header bytes 2 to 7 read as text to their NUL; a last point that is the fourth
// character gives way to the character after it ("2.4.3" is 2.43); the leading decimal number
// of the text (digits, a point, digits; 0 when none).
int32_t ParseFileVersion(std::span<const uint8_t, 6> text);

// A version written as its decimal text: Ver("2.43") == 24300.
consteval int32_t Ver(const char* text) {
    int32_t whole = 0, fraction = 0, scale = 10000;
    const char* p = text;
    for (; *p && *p != '.'; ++p)
        whole = whole * 10 + (*p - '0');
    if (*p == '.')
        for (++p; *p; ++p)
            fraction += (*p - '0') * (scale /= 10);
    return whole * 10000 + fraction;
}

} // namespace rvk::files
