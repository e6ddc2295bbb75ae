#include "FileVersion.h"

#include <string>

namespace rvk::files {

int32_t ParseFileVersion(std::span<const uint8_t, 6> bytes) {
    std::string text;
    for (const uint8_t b : bytes) {
        if (b == 0) break;
        text += char(b);
    }
    const size_t point = text.rfind('.');
    if (point == 3) text = text.substr(0, 3) + text.substr(4, 1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // At most six characters: no more than 99999 whole, and beyond four places a digit
    // cannot follow a whole part, so truncating there decides every threshold as the number.
    int32_t whole = 0, fraction = 0, scale = 10000;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size() && digit(text[i]); ++i)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && digit(text[i]); ++i)
            if (scale > 1) fraction += (text[i] - '0') * (scale /= 10);
    return (negative ? -1 : 1) * (whole * 10000 + fraction);
}

} // namespace rvk::files
