#pragma once
// The test speeds the printed pages name, by speed index.
#include <cstdint>

namespace rvk::charts {

inline constexpr int kDvdTestSpeeds[5] = {2, 5, 8, 12, 16};

// The CD or DVD speed at the index; 0 for an index outside the table (a file may hold any).
int TestSpeedAt(bool dvd, uint32_t index);
// The speed the analog measurements run at: 4X on a CD, 2X on a DVD.
int AnalogTestSpeed(bool dvd);
// " MAX" is added above these.
inline bool IsMaxSpeed(bool dvd, int speed) {
    return dvd ? speed > 2 : speed > 8;
}

} // namespace rvk::charts
