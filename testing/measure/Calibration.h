/*
 * Keeps the CD and DVD calibration pairs in one array addressed by CalibrationIndex; a default
 * pair leaves a value unchanged.
 */
#pragma once
// Offset and gain of each analog channel; the measurement applies value * gain + offset.
#include <array>
#include <cstddef>

namespace rvk::measure {

struct CalibrationPair {
    float offset = 0.0f;
    float gain = 1.0f;

    bool operator==(const CalibrationPair&) const = default;
};

// TE comes before FE here but after it in ModuleChannel, so convert by name, not by adding an
// offset.
enum CalibrationIndex : std::size_t {
    CalCdREF,
    CalCdI11,
    CalCdI3,
    CalCdBETA,
    CalCdJITTER,
    CalCdTE,
    CalCdFE,
    CalDvdREF,
    CalDvdI14,
    CalDvdI3,
    CalDvdBETA,
    CalDvdJITTER,
    CalDvdTE,
    CalDvdFE,
    CalibrationCount
};

struct Calibration {
    std::array<CalibrationPair, CalibrationCount> pairs{};

    CalibrationPair& operator[](std::size_t i) { return pairs[i]; }
    const CalibrationPair& operator[](std::size_t i) const { return pairs[i]; }
    bool operator==(const Calibration&) const = default;
};

} // namespace rvk::measure
