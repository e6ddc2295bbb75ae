#pragma once
// Texts built from the program's own C format strings ("%.1f%%", "%2.0f"), whole, whatever
// their length. Data texts are passed as arguments of "%s", never as the format.
#include <string>

namespace rvk::framework {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace rvk::framework
