#include "PiecewiseProfile.h"

#include <algorithm>

namespace rvk::emulator {

void PiecewiseProfile::Add(double at, double value) {
    auto it = std::lower_bound(m_points.begin(), m_points.end(), at,
                               [](const auto& p, double x) { return p.first < x; });
    if (it != m_points.end() && it->first == at)
        it->second = value;
    else
        m_points.insert(it, {at, value});
}

double PiecewiseProfile::At(double at) const {
    if (m_points.empty()) return 0;
    if (at <= m_points.front().first) return m_points.front().second;
    if (at >= m_points.back().first) return m_points.back().second;
    auto hi = std::upper_bound(m_points.begin(), m_points.end(), at,
                               [](double x, const auto& p) { return x < p.first; });
    auto lo = hi - 1;
    double t = (at - lo->first) / (hi->first - lo->first);
    return lo->second + t * (hi->second - lo->second);
}

} // namespace rvk::emulator
