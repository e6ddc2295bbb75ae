#pragma once
// An ISO 9660 primary or supplementary volume descriptor and its root directory record as
// text: the screen's lines and the two printed pages. Identifiers are 8-bit text up to their
// first zero byte, numbers the little-endian halves (the M path tables' big-endian words).
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::discview {

inline constexpr size_t kDescriptorSize = 2048;

struct DescriptorLine {
    std::string screen;  // with its line end
    std::string printed; // one or two printed lines (split at '\n')
    int page = 1;
};

// The fields of descriptor d (kDescriptorSize bytes) in their order.
std::vector<DescriptorLine> DescriptorLines(const uint8_t* d, bool supplementary);
// The edit field's text: the title line, then every field.
std::string BuildDescriptorText(const uint8_t* d, bool supplementary);
// The printed lines of a page (1 or 2), without the title.
std::vector<std::string> DescriptorPage(const uint8_t* d, bool supplementary, int page);

} // namespace rvk::discview
