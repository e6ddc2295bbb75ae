#pragma once
// The test range fields "Start At" and "Stop At": a sector shown as MSF text or as a sector
// number, and the text read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rvk::views {

// Whether the range fields are read and written as MSF: a CD that is not blank, with the
// current main test view's display flag set.
bool RangeFieldsAsMsf(uint8_t mediaMode, uint8_t msfDisplay, uint8_t discKind);

// "MM:SS:FF" of the sector (75 frames a second, no lead-in offset), or its decimal number.
std::string RangeFieldText(uint32_t sector, bool msf);

// "MM:SS:FF" exactly, two digits each, seconds at most 59 and frames at most 74; none
// otherwise, so the stored value stays.
std::optional<uint32_t> ParseMsfText(std::string_view text);
// A decimal sector number of digits only that fits 32 bits; none otherwise.
std::optional<uint32_t> ParseSectorText(std::string_view text);
// The field's text read in the form in force.
std::optional<uint32_t> ParseRangeField(std::string_view text, bool msf);

} // namespace rvk::views
