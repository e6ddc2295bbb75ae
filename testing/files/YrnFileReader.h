#pragma once
// Bytes of a DVD test file, of the current version or of the older type-4 layout, into its
// value, or the reason it is refused. Nothing of the file is trusted: every count, the run
// table and every text are bounded by the bytes the file holds.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TestFileReader.h"
#include "YrnFile.h"

namespace rvk::files {

struct YrnFileRead {
    Refusal Refused = Refusal::None; // WrongFileType: not type 4; WrongFileVersion: a major
                                     // digit other than '0' to '3'
    std::optional<YrnFile> File;     // set when not refused
    uint8_t Type = 0;
    char Major = 0;
    int32_t Version = 0; // ten-thousandths
    // "End of File" once for each group of series or result floats that came short.
    std::vector<std::string> Notices;
};

YrnFileRead ReadYrnFile(std::span<const uint8_t> bytes);

} // namespace rvk::files
