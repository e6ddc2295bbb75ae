/*
 * Turns a word such as NAME:LABEL:stuck into a disc and back into text. A disc that Parse returned
 * gives a Text that parses to the same value, because Parse accepts "stuck" only after a label.
 */
#include "LoaderDisc.h"

#include <cctype>

namespace rvk::emulator {

std::optional<LoaderDisc> LoaderDisc::Parse(const std::string& word, std::string& error) {
    LoaderDisc disc;
    const size_t first = word.find(':');
    disc.name = word.substr(0, first);
    if (first == std::string::npos) return disc;
    const size_t second = word.find(':', first + 1);
    // In "disc:A1:stuck" the colons are at 4 and 7, so the label is the 2 characters between them.
    disc.label = word.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    // Only the characters a file name made from the identifier keeps, so the label shows
    // unchanged wherever the program uses it.
    bool ok = !disc.label.empty() && disc.label.size() <= kMaxLabel;
    for (char c : disc.label)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    if (!ok) {
        error = "bad label '" + disc.label + "' (1 to 32 of A-Z a-z 0-9 _ -)";
        return std::nullopt;
    }
    if (second == std::string::npos) return disc;
    // All that follows the second colon is compared as one word, so "stuck:x" is refused.
    if (word.substr(second + 1) != "stuck") {
        error = "'" + word.substr(second + 1) + "' after the label (only 'stuck')";
        return std::nullopt;
    }
    disc.stuck = true;
    return disc;
}

std::string LoaderDisc::Text() const {
    std::string text = name;
    if (!label.empty()) text += ":" + label;
    if (stuck) text += ":stuck";
    return text;
}

} // namespace rvk::emulator
