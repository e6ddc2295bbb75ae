#pragma once
// The small text conventions shared by the bench file, the control protocol and the bus
// protocol: tokens with optional "quoted" parts, key=value words, numbers and hex bytes.
#include <cstdint>
#include <functional>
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

// Reads the text of a line-based file (the bench, disc descriptions, CUE sheets) one line at a
// time as words (SplitWords; a '\r' before the newline is a blank). Lines without words are
// skipped; with hashComments a word starting with '#' ends the line's words. each(number,
// words, message) returning false stops the reading with error "line N: message"; a quote
// left open is "line N: unterminated quote".
using LineHandler =
    std::function<bool(int number, const std::vector<std::string>& words, std::string& message)>;
bool ReadLines(const std::string& text, bool hashComments, const LineHandler& each,
               std::string& error);

// The whole file; nothing (error "cannot read PATH") when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path, std::string& error);

// Decimal, or hexadecimal with 0x; an optional leading '-'. Whole text or nothing.
std::optional<int64_t> ParseNumber(const std::string& text);
// A number in [low, high].
std::optional<int64_t> ParseNumberIn(const std::string& text, int64_t low, int64_t high);

std::string ToHex(const uint8_t* data, size_t size);
inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}
std::optional<std::vector<uint8_t>> FromHex(const std::string& text);

// Control answers: "ok\n" and the body's lines, or "error <why>\n".
std::string OkAnswer(const std::string& body = {});
std::string ErrorAnswer(const std::string& why);

// "0x12" style, for answers.
std::string HexByte(unsigned value);

} // namespace rvk::emulator
