#pragma once
// The small text conventions shared by the bench file, the control protocol and the bus
// protocol: tokens with optional "quoted" parts, key=value words, numbers and hex bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

// Splits a line into words at blanks. A "quoted" part keeps its blanks; inside it a
// backslash escapes a quote or a backslash. Returns nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitWords(const std::string& line);
// The word that SplitWords reads back as text (quoted when needed).
std::string QuoteWord(const std::string& text);

// "key=value" -> key and value; no '=' gives an empty key.
struct KeyValue {
    std::string key;
    std::string value;
};
KeyValue SplitKeyValue(const std::string& word);

// An error of a line-based file: "line N: message".
std::string LineError(int line, const std::string& message);

// Decimal, or hexadecimal with 0x; an optional leading '-'. Whole text or nothing.
std::optional<int64_t> ParseNumber(const std::string& text);
// A number in [low, high].
std::optional<int64_t> ParseNumberIn(const std::string& text, int64_t low, int64_t high);

std::string ToHex(const uint8_t* data, size_t size);
inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}
std::optional<std::vector<uint8_t>> FromHex(const std::string& text);

// "0x12" style, for answers.
std::string HexByte(unsigned value);

} // namespace rvk::emulator
