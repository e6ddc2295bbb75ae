/*
 * Builds strings from C format strings, measuring the result first in one case and using a fixed
 * buffer in the other.
 */
#include "framework/TextFormat.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace rvk::framework {

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A va_list is spent after one pass, and the text is formatted twice: to measure and to write.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

std::string LocalTimeText(int64_t when, const char* format) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char text[64];
    // strftime returns 0 when the text does not fit into 64 bytes, which gives an empty string.
    return std::strftime(text, sizeof text, format, &local) ? text : "";
}

} // namespace rvk::framework
