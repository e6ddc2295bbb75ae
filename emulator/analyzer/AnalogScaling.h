#pragma once
// The drive's raw analog readings. The program shows beta as raw x 0.1 x 0.852 and jitter as
// (1024 - raw) x 0.061614297 (with unit calibration), so the raw values are chosen to give the
// disc description's beta (percent) and jitter (percent) back.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rvk::emulator {

inline constexpr double kBetaPerCount = 0.1 * 0.852;
inline constexpr double kJitterPerCount = 0.061614297;
inline constexpr double kJitterZeroCount = 1024;

inline int16_t RawBeta(double beta) {
    double raw = std::round(beta / kBetaPerCount);
    return int16_t(std::clamp(raw, -32768.0, 32767.0));
}

// Jitter above 1024 counts (about 63 %) reads as the largest the scale can show.
inline uint16_t RawJitter(double jitter) {
    double raw = std::round(kJitterZeroCount - jitter / kJitterPerCount);
    return uint16_t(std::clamp(raw, 0.0, 65535.0));
}

} // namespace rvk::emulator
