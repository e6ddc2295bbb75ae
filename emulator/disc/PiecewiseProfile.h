#pragma once
// A value over the disc given at a few points and interpolated linearly between them; before
// the first point and after the last the end values hold. Empty: 0 everywhere.
#include <utility>
#include <vector>

namespace rvk::emulator {

class PiecewiseProfile {
public:
    // Points may come in any order; a second point at the same place replaces the first.
    void Add(double at, double value);
    double At(double at) const;
    bool Empty() const { return m_points.empty(); }

private:
    std::vector<std::pair<double, double>> m_points; // sorted by place
};

} // namespace rvk::emulator
