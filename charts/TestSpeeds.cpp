/*
 * Bounds-checked lookups of the test speeds by index, with the analog speed a fixed table entry.
 */
#include "TestSpeeds.h"

#include "CRVKDoc.h"

namespace rvk::charts {

int TestSpeedAt(bool dvd, uint32_t index) {
    if (dvd) return index < 5 ? kDvdTestSpeeds[index] : 0;
    return index < 6 ? CdTestSpeeds[index] : 0;
}

int AnalogTestSpeed(bool dvd) {
    return dvd ? kDvdTestSpeeds[0] : CdTestSpeeds[2];
}

} // namespace rvk::charts
