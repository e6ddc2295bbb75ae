#pragma once
// The axes of one chart: range, major tick spacing and intercept of the time axis (x) and the
// value axis (y), and the number of small ticks between major ticks.
#include <array>
#include <cstddef>

namespace rvk::shell {

struct ChartAxes {
    float xmin = 0;
    float ymin = 0;
    float xmax = 0;
    float ymax = 0;
    float xtik = 0;
    float ytik = 0;
    float xintcpt = 0;
    float yintcpt = 0;
    int xsmtik = 0;
    int ysmtik = 0;

    bool operator==(const ChartAxes&) const = default;
};

// Record index of each chart in MainCharts and SingleCharts.
enum ChartIndex : std::size_t {
    ChartBLER,
    ChartE11,
    ChartE21,
    ChartE31,
    ChartE12,
    ChartE22,
    ChartE32,
    ChartREF,
    ChartI14,
    ChartI3,
    ChartBETA,
    ChartFE,
    ChartTE,
    ChartJITTER, // I14 also shows CD I11
    ChartPIB,
    ChartPIE,
    ChartPIF,
    ChartPOB,
    ChartPOE,
    ChartPOF,
    ChartPOFB,
    ChartDvdREF,
    ChartDvdI14,
    ChartDvdI3,
    ChartDvdBETA,
    ChartDvdFE,
    ChartDvdTE,
    ChartDvdJITTER,
    ChartCount
};

using MainCharts = std::array<ChartAxes, ChartCount>;
using SingleCharts = std::array<ChartAxes, ChartCount>;

} // namespace rvk::shell
