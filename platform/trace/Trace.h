#pragma once
// The process's command trace: the file RVK_TRACE names, opened at the first use. Without the
// variable, or when the file cannot be opened, the trace is off and costs one check a command.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rvk::trace {

// True when lines are written; worth asking before formatting one.
bool Enabled();
// Appends one line, after the wall-clock time and the process and thread ids.
void Write(std::string_view text);
// Closes the trace; the next use opens RVK_TRACE again. For tests, which each point the
// variable at a file of their own.
void Restart();

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "0.123 ms" of real time since start.
std::string ElapsedSince(std::chrono::steady_clock::time_point start);
// "12 00 00 00 60 00"
std::string HexBytes(const uint8_t* bytes, size_t count);

} // namespace rvk::trace
