#pragma once
// A CD test file's value as the bytes of the current version (type 4, "v2.4.3"), the only one
// written.
#include <cstdint>
#include <optional>
#include <vector>

#include "TestFile.h"

namespace rvk::files {

// The value as a file of it reads back: the user values and module version always there,
// the texts through the single-byte encoding, the analyzer id cut at its bound, the error
// series at the points of BLER and REF to BETA at those of REF (padded with zeros, at most
// the most points), the FE, TE and JITTER series, which are not stored, empty.
TestFile AsStored(const TestFile& file);

// Empty when the memory for the file could not be had.
std::optional<std::vector<uint8_t>> WriteTestFile(const TestFile& file);

// The bytes of a text as the file holds it: its length prefix, then its characters.
void AppendText(std::vector<uint8_t>& out, const std::string& windows1252);

} // namespace rvk::files
