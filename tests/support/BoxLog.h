#pragma once
// The boxes a program run would have shown, as it logs them to RVK_MESSAGEBOX_LOG: one line
// each, caption, type (8 hexadecimal digits) and text separated by tabs, with backslash, tab,
// CR and LF escaped.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::test {

struct LoggedBox {
    std::string caption;
    uint32_t type = 0;
    std::string text;
};

struct BoxLog {
    std::vector<LoggedBox> boxes;
    std::vector<std::string> malformed; // lines that are not caption<TAB>type<TAB>text
    std::string raw;                    // the file as written

    std::vector<std::string> Texts() const;
};

// An absent file is a run that showed no box.
BoxLog ReadBoxLog(const std::string& path);

// The stop icon's bits of a box type.
constexpr uint32_t kIconMask = 0xF0;
constexpr uint32_t kIconStop = 0x10;

} // namespace rvk::test
