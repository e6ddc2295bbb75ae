#include "GraphScale.h"

namespace rvk::views {

TimeAxisScale TimeAxisForSectors(uint32_t sectorCount) {
    // 75 sectors a second; in 64 bits so the largest count cannot wrap.
    const uint64_t minutes = uint64_t{sectorCount} / 75 / 60 + 2;
    const uint64_t max = (minutes + 4) / 5 * 5;
    TimeAxisScale scale;
    scale.Max = static_cast<double>(max);
    scale.Tick = max <= 5 ? 1 : max <= 10 ? 2 : max <= 20 ? 5 : 10;
    scale.SmallTicks = max <= 10 ? 3 : 4;
    return scale;
}

} // namespace rvk::views
