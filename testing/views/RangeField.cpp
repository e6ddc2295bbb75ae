/*
 * Converts a sector number to the text of a test range field and back. RangeFieldsAsMsf chooses
 * the form, and RangeFieldText and ParseRangeField must be given the same choice, since an MSF
 * text is refused as a sector number and the other way round. Parsing stores nothing itself: it
 * yields nullopt for text it does not accept, and the caller decides what to keep.
 */
#include "RangeField.h"

#include <charconv>
#include <cstdio>

#include "DiscCodes.h"

namespace rvk::views {
namespace {

constexpr uint32_t kFramesPerSecond = 75;
constexpr uint32_t kFramesPerMinute = 60 * kFramesPerSecond;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two digits at the position.
uint32_t TwoDigits(std::string_view text, size_t at) {
    return uint32_t(text[at] - '0') * 10 + uint32_t(text[at + 1] - '0');
}

} // namespace

bool RangeFieldsAsMsf(uint8_t mediaMode, uint8_t msfDisplay, uint8_t discKind) {
    return mediaMode == 1 && msfDisplay != 0 && discKind != kDiscKindBlank;
}

std::string RangeFieldText(uint32_t sector, bool msf) {
    char text[32];
    int n;
    // Sector 4650 becomes 1 minute, 150 / 75 = 2 seconds and 0 frames, "01:02:00". From sector
    // 450000 on the minutes take three digits, a text ParseMsfText does not take back.
    if (msf)
        n = snprintf(text, sizeof text, "%.2u:%.2u:%.2u", sector / kFramesPerMinute,
                     sector % kFramesPerMinute / kFramesPerSecond, sector % kFramesPerSecond);
    else
        n = snprintf(text, sizeof text, "%u", sector);
    // The longest text, "954437:10:45" for sector 4294967295, is far below 32 characters, so n
    // stays within the buffer.
    return std::string(text, size_t(n));
}

std::optional<uint32_t> ParseMsfText(std::string_view text) {
    // A sign, a space or a short field would otherwise be read as a number and stored.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    for (size_t at : {0, 1, 3, 4, 6, 7})
        if (!IsDigit(text[at])) return std::nullopt;
    const uint32_t minutes = TwoDigits(text, 0), seconds = TwoDigits(text, 3),
                   frames = TwoDigits(text, 6);
    if (seconds > 59 || frames >= kFramesPerSecond) return std::nullopt;
    // The largest accepted text, "99:59:74", gives 449999, so the sum cannot overflow.
    return minutes * kFramesPerMinute + seconds * kFramesPerSecond + frames;
}

std::optional<uint32_t> ParseSectorText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!IsDigit(c)) return std::nullopt;
    uint32_t value = 0;
    // Digits alone may still be too large: "4294967296" ends here with an out-of-range error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseRangeField(std::string_view text, bool msf) {
    return msf ? ParseMsfText(text) : ParseSectorText(text);
}

} // namespace rvk::views
