/*
 * Makes the text of listed lines on first reading. Text extends a cache from the stored entries,
 * and Format joins a violation's name, sector and byte position.
 */
#include "IsoLines.h"

#include <charconv>
#include <string_view>

namespace rvk::tools {

namespace {

constexpr std::string_view kWhere = " at Sector %d, Byte %Xh";

// Filled without the formatting functions, in one allocation of the line's exact size.
std::string Format(const char* format, uint32_t sector, uint32_t position) {
    const std::string_view text(format);
    // Cuts the placeholder tail off by its length alone, without comparing it, so each located
    // format must end in exactly kWhere.
    const std::string_view name = text.substr(0, text.size() - kWhere.size());
    char number[16], hex[16];
    char* numberEnd = std::to_chars(number, number + sizeof number, int(sector)).ptr;
    char* hexEnd = std::to_chars(hex, hex + sizeof hex, position, 16).ptr;
    // to_chars writes lower-case digits; position 2060 comes out as 80c and is listed as 80C.
    for (char* c = hex; c != hexEnd; ++c)
        if (*c >= 'a') *c = char(*c - 'a' + 'A');
    constexpr std::string_view atSector = " at Sector ", byte = ", Byte ";
    std::string out;
    out.reserve(name.size() + atSector.size() + size_t(numberEnd - number) + byte.size() +
                size_t(hexEnd - hex) + 1);
    out.append(name).append(atSector).append(number, numberEnd).append(byte).append(hex, hexEnd);
    return out += 'h';
}

} // namespace

const std::vector<std::string>& IsoLines::Text() const {
    // Entries are only appended, so the cache size is the index of the first line not yet made.
    // Growing the cache can move the strings, which invalidates iterators and references taken
    // before a later Add.
    if (m_text.size() < m_entries.size()) {
        m_text.reserve(m_entries.size());
        for (size_t i = m_text.size(); i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            m_text.push_back(e.Located ? Format(e.Text, e.Sector, e.Position) : e.Text);
        }
    }
    return m_text;
}

} // namespace rvk::tools
