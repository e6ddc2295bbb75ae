#pragma once
// Texts built from the program's own C format strings ("%.1f%%", "%2.0f"), whole, whatever
// their length. Data texts are passed as arguments of "%s", never as the format.
#include <cstdint>
#include <string>

namespace rvk::framework {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The local date (and time) of a time value by a strftime format; empty when the value is no
// date the system can convert.
std::string LocalTimeText(int64_t when, const char* format);

} // namespace rvk::framework
