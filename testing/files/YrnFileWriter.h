#pragma once
// A DVD test file's value as the bytes of the current version (type 4, "v2.4.3"), the only one
// written.
#include <cstdint>
#include <optional>
#include <vector>

#include "YrnFile.h"

namespace rvk::files {

// The value as a file of it reads back: the user values and module version always there, the
// texts through the single-byte encoding, the analyzer id cut at its bound, each series group
// at the points of its counting series (UNCR, FE, JITTER, REF; padded with zeros, at most the
// most points), BETA as the REF group's when there is one, the disc structures at their sizes,
// the run table at most 65,535 entries with the records of the flagged ones only.
YrnFile AsStored(const YrnFile& file);

// Empty when the memory for the file could not be had.
std::optional<std::vector<uint8_t>> WriteYrnFile(const YrnFile& file);

} // namespace rvk::files
