#pragma once
// Bytes of a CD test file, of the current version or of an older one, into its value, or the
// reason it is refused. Nothing of the file is trusted: every count and length is bounded.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TestFile.h"

namespace rvk::files {

enum class Refusal {
    None,
    WrongFileType,    // neither type 4 nor type 5
    WrongFileVersion, // type 4 with a major digit other than '2' or '3'
    FileError,        // a count above the most points, a track or session number above 99
    Truncated,        // a word, a text or a fixed block that the file does not hold
    NoMemory,
};

// The box text of a refusal; the truncated file's is the framework's own box.
const char* RefusalText(Refusal refusal);

struct TestFileRead {
    Refusal Refused = Refusal::None;
    std::optional<TestFile> File; // set when not refused
    uint8_t Type = 0;
    char Major = 0;
    int32_t Version = 0; // ten-thousandths
    // "End of File" once for each group of series or result floats that came short; the
    // floats wholly read are kept and the rest of the group is skipped.
    std::vector<std::string> Notices;
};

TestFileRead ReadTestFile(std::span<const uint8_t> bytes);

} // namespace rvk::files
