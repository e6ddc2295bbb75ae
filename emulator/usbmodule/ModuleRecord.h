#pragma once
// The module's record of one sample: up to seven 16-bit words, sent little-endian. The words
// are chosen so that the program's decoding of them gives the disc description's analog
// values back (see the emulator's README for the mapping and its rounding).
#include "AnalyzerHooks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace rvk::emulator {

// What the module sees of its analyzer drive at one moment.
struct ModuleSample {
    std::optional<AnalogSample> analog; // none: no disc ready, no signal
    bool dvd = false;
};

inline constexpr size_t kMaxRecordWords = 7;
using RecordWords = std::array<uint16_t, kMaxRecordWords>;

// The seven words of a sample (all 0 without a signal).
RecordWords WordsOf(const ModuleSample& sample);

// Words per record for the module's version text: 7 from version 1.1 on, else 5.
size_t WordsPerRecord(const std::string& version);

} // namespace rvk::emulator
