#pragma once
// The kit's table of 20 colours, addressed by colour number 0..19 (README.md lists them).
// A number outside the table draws black, so a damaged profile never picks an invalid colour.
#include <QColor>

namespace rvk::chartkit {

inline constexpr int kColorCount = 20;
// The colour an annunciator cell takes while its item is in alarm.
inline constexpr int kAlarmColor = 18;

QColor QCColor(int number);

} // namespace rvk::chartkit
