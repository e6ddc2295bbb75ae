/*
 * Splits a connection string into a map of attributes, and wraps a value so that it can be put
 * into such a string. The parser goes through the text once with one position, a part per round:
 * the key up to "=", then either a braced value read character by character or a plain one up to
 * the next ";". Braced writes what the braced branch reads back unchanged.
 */
#include "odbc/ConnectString.h"

#include <cctype>

namespace rvk::odbc {

namespace {

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

bool ParseConnectString(const std::string& text, std::map<std::string, std::string>& attributes) {
    attributes.clear();
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // A ";" that comes before the next "=" ends a part with no value: in "abc;KEY=1" the scan
        // moves on to "KEY" and does not take "abc;KEY" as the key.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            // A part without "=" carries nothing.
            if (semicolon == std::string::npos) break;
            at = semicolon + 1;
            continue;
        }
        std::string key = Trimmed(text.substr(at, equals - at));
        for (char& c : key)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        size_t v = equals + 1;
        while (v < text.size() && text[v] == ' ')
            ++v;
        std::string value;
        if (v < text.size() && text[v] == '{') {
            size_t i = v + 1;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        // "{a}}b}" gives "a}b": the pair adds one brace and the value goes on.
                        value += '}';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Attributes read before the unclosed one stay in the map.
            if (!closed) return false;
            // Text between the closing brace and the next ";" is skipped.
            const size_t next = text.find(';', i);
            at = next == std::string::npos ? text.size() : next + 1;
        } else {
            const size_t next = text.find(';', v);
            value =
                Trimmed(text.substr(v, next == std::string::npos ? std::string::npos : next - v));
            // A value some writers put in double quotes.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            at = next == std::string::npos ? text.size() : next + 1;
        }
        // emplace leaves a key that is there already alone, which is what lets the first one win.
        if (!key.empty()) attributes.emplace(key, value);
    }
    return true;
}

std::string Braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

} // namespace rvk::odbc
