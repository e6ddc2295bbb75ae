/*
 * Turns a tab-separated log of message boxes back into records. ReadBoxLog reads the whole file
 * into raw, splits it into lines and passes the fields to Unescape and ParseType. A line that one
 * of these steps refuses goes whole into malformed, not into boxes, so a test can tell a badly
 * written log from an empty one.
 */
#include "BoxLog.h"

#include <fstream>
#include <sstream>

namespace rvk::test {

namespace {

bool Unescape(const std::string& field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash that ends the field has nothing to escape, so the field is refused.
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Exactly eight digits fill the 32 bits, so the shift loses none: "00000010" gives 0x10, while
// "10" is refused.
bool ParseType(const std::string& field, uint32_t& type) {
    if (field.size() != 8) return false;
    type = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        type = type << 4 | uint32_t(digit);
    }
    return true;
}

} // namespace

std::vector<std::string> BoxLog::Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes)
        texts.push_back(box.text);
    return texts;
}

BoxLog ReadBoxLog(const std::string& path) {
    BoxLog log;
    std::ifstream in(path, std::ios::binary);
    if (!in) return log;
    std::ostringstream all;
    all << in.rdbuf();
    log.raw = all.str();
    std::istringstream lines(log.raw);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find('\t');
        const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
        LoggedBox box;
        // The test for two tabs comes first because the substr calls below rely on both positions.
        if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos ||
            !Unescape(line.substr(0, first), box.caption) ||
            !ParseType(line.substr(first + 1, second - first - 1), box.type) ||
            !Unescape(line.substr(second + 1), box.text)) {
            log.malformed.push_back(line);
            continue;
        }
        log.boxes.push_back(box);
    }
    // getline returns an unterminated last line like any other, so a missing final newline shows
    // only here.
    if (!log.raw.empty() && log.raw.back() != '\n') log.malformed.push_back("(no final newline)");
    return log;
}

} // namespace rvk::test
