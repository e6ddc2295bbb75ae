#include "chartkit/QCColorTable.h"

#include <array>

namespace rvk::chartkit {

namespace {
// Traces (1..13) dark enough to read on the dialog face; cell fills (14, 16, 17, 19) pale
// enough for black text.
constexpr std::array<QRgb, kColorCount> kTable = {
    0x000000, // 0 black
    0x0000c0, // 1 blue
    0x008000, // 2 green
    0xc00000, // 3 red
    0x008080, // 4 teal
    0x800080, // 5 purple
    0x806000, // 6 brown
    0x404040, // 7 dark grey
    0xe07000, // 8 orange
    0x000080, // 9 navy
    0x800000, // 10 maroon
    0x006040, // 11 dark green
    0x204060, // 12 slate
    0xc000c0, // 13 magenta
    0xf0e0a0, // 14 khaki
    0xf0f0f0, // 15 dialog face
    0xd0f0d0, // 16 pale green
    0xd0e0f8, // 17 pale blue
    0xff4040, // 18 alarm red
    0xe8d8f0, // 19 lavender
};
} // namespace

QColor QCColor(int number) {
    if (number < 0 || number >= kColorCount) return QColor(kTable[0]);
    return QColor(kTable[static_cast<std::size_t>(number)]);
}

} // namespace rvk::chartkit
