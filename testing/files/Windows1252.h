#pragma once
// The single-byte texts of the test files: Windows-1252 by the WHATWG table, which gives every
// byte a character, so that a decoded text encodes back to the same bytes. The program's own
// texts are UTF-8.
#include <cstdint>
#include <span>
#include <string>

namespace rvk::files {

std::string DecodeWindows1252(std::span<const uint8_t> bytes);
// Characters the table lacks, and bytes that are not UTF-8, become "?".
std::string EncodeWindows1252(const std::string& utf8);
// UTF-16LE code units (a lone surrogate becomes U+FFFD) as UTF-8.
std::string DecodeUtf16(std::span<const uint8_t> bytes);

} // namespace rvk::files
