/*
 * Holds the text rules shared by bench lines, control commands and socket sessions: words,
 * quoting, numbers, hex and answers. SplitWords and QuoteWord are a pair, so a change to the
 * quoting rules of one needs the same in the other. The parsers return an empty optional for bad
 * input and leave the message to the caller. The functions keep no state between calls.
 */
#include "TextCodec.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace rvk::emulator {

std::string LineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

// Stops at the first bad line, but lines before it have already been handed to each. Blank lines
// are skipped yet still counted, so the numbers match an editor's.
bool ReadLines(const std::string& text, bool hashComments, const LineHandler& each,
               std::string& error) {
    std::istringstream in(text);
    std::string line, message;
    for (int number = 1; std::getline(in, line); ++number) {
        auto words = SplitWords(line);
        if (!words) return error = LineError(number, "unterminated quote"), false;
        // Cuts at the first word that begins with '#', which also ends the loop; a '#' inside a
        // word, as in a#b, is kept.
        for (size_t i = 0; hashComments && i < words->size(); ++i)
            if (!(*words)[i].empty() && (*words)[i][0] == '#') words->resize(i);
        if (words->empty()) continue;
        if (!each(number, *words, message)) return error = LineError(number, message), false;
    }
    return true;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // An empty file gives an empty string, not nullopt. Binary mode keeps any '\r', which
    // SplitWords treats as a blank.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::vector<std::string>> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord is separate from word so that "" counts as an empty word. The line a "" b"c d" gives
    // three words: a, an empty one, and bc d.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Inside quotes a backslash escapes only a quote or another backslash; before other
            // characters, and outside quotes, it stands for itself.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words.push_back(word);
    return words;
}

std::string QuoteWord(const std::string& text) {
    // Empty text must be quoted, or SplitWords would see no word at all.
    bool plain = !text.empty();
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '\r' || c == '\n') plain = false;
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

KeyValue SplitKeyValue(const std::string& word) {
    // Only the first '=' splits: a=b=c gives key a and value b=c. Without one the key is empty and
    // the whole word is the value.
    size_t eq = word.find('=');
    if (eq == std::string::npos) return {std::string(), word};
    return {word.substr(0, eq), word.substr(eq + 1)};
}

// Takes decimal or 0x hex with an optional minus, so "-0x10" gives -16. The entire text must be
// digits: blanks, a plus sign or a bare "0x" are refused.
std::optional<int64_t> ParseNumber(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    int base = 10;
    if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Tested after each digit, so the next multiplication by at most 16 starts from no more
        // than 2^40 and cannot overflow.
        if (value > (uint64_t(1) << 40)) return std::nullopt; // far beyond anything we take
    }
    return negative ? -int64_t(value) : int64_t(value);
}

// Both bounds are included.
std::optional<int64_t> ParseNumberIn(const std::string& text, int64_t low, int64_t high) {
    auto value = ParseNumber(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

std::string ToHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::optional<std::vector<uint8_t>> FromHex(const std::string& text) {
    // Bytes need two digits each; empty text passes and gives an empty vector, so callers that
    // need data check for that.
    if (text.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "4a" gives 4 * 16 + 10 = 74.
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return out;
}

std::string OkAnswer(const std::string& body) {
    return "ok\n" + body;
}

std::string ErrorAnswer(const std::string& why) {
    return "error " + why + "\n";
}

std::string HexByte(unsigned value) {
    char buffer[8];
    // The mask keeps the text at four characters, within the buffer: 0x1ff prints as 0xff.
    std::snprintf(buffer, sizeof buffer, "0x%02x", value & 0xFF);
    return buffer;
}

} // namespace rvk::emulator
