#pragma once
// The sector viewers' text: dump lines of a sector, the block field's text and what a typed
// block number may be. Plain C++.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rvk::tools {

inline constexpr size_t kDumpBytesPerLine = 16;
// The most digits the block field takes.
inline constexpr size_t kBlockDigits = 7;

// Line k: "%.6X: " of 16 × k, the sixteen bytes as "%.2X ", then each byte as itself when it
// is a letter or a digit, else '.'.
std::string DumpLine(std::span<const uint8_t> sector, size_t line);
// All lines of a sector: 147 of 2352 bytes, 128 of 2048.
std::vector<std::string> DumpLines(std::span<const uint8_t> sector);

// "%07ld" of the block.
std::string BlockFieldText(uint32_t block);
// A typed block: one to seven decimal digits, nothing else; none for any other text.
std::optional<uint32_t> ParseBlockField(const std::string& text);

} // namespace rvk::tools
