#pragma once
// The time axis of the live error-rate graphs for a disc of a given length: the disc's minutes
// and two more, rounded up to a multiple of five, with a tick spacing that keeps the labels
// readable.
#include <cstdint>

namespace rvk::views {

struct TimeAxisScale {
    double Max;     // minutes; the axis runs from 0
    double Tick;    // major tick spacing, minutes
    int SmallTicks; // between two major ticks
};

TimeAxisScale TimeAxisForSectors(uint32_t sectorCount);

} // namespace rvk::views
