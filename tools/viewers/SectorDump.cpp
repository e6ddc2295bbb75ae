/*
 * Turns sector bytes into hex dump lines and converts block numbers to and from the text of an
 * edit field. The functions keep no state, and DumpLines builds its result by calling DumpLine
 * once per line.
 */
#include "SectorDump.h"

#include <cstdio>

namespace rvk::tools {

namespace {
bool Shown(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
} // namespace

std::string DumpLine(std::span<const uint8_t> sector, size_t line) {
    const size_t from = line * kDumpBytesPerLine;
    char text[16];
    std::snprintf(text, sizeof text, "%.6X: ", unsigned(from));
    std::string out = text;
    std::string chars;
    // A short last line gets no padding, so its characters start further left; a line past the end
    // is just its offset.
    for (size_t i = from; i < from + kDumpBytesPerLine && i < sector.size(); ++i) {
        std::snprintf(text, sizeof text, "%.2X ", unsigned(sector[i]));
        out += text;
        chars += Shown(sector[i]) ? char(sector[i]) : '.';
    }
    return out + chars;
}

std::vector<std::string> DumpLines(std::span<const uint8_t> sector) {
    std::vector<std::string> lines;
    // Rounds up: 17 bytes give (17 + 15) / 16 = 2 lines, none give 0.
    const size_t count = (sector.size() + kDumpBytesPerLine - 1) / kDumpBytesPerLine;
    lines.reserve(count);
    for (size_t k = 0; k < count; ++k)
        lines.push_back(DumpLine(sector, k));
    return lines;
}

std::string BlockFieldText(uint32_t block) {
    char text[16];
    std::snprintf(text, sizeof text, "%07ld", long(block));
    return text;
}

std::optional<uint32_t> ParseBlockField(const std::string& text) {
    // Seven digits reach at most 9999999, so the uint32_t sum below cannot overflow.
    if (text.empty() || text.size() > kBlockDigits) return std::nullopt;
    uint32_t block = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        block = block * 10 + uint32_t(c - '0');
    }
    return block;
}

} // namespace rvk::tools
