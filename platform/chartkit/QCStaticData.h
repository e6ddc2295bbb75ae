#pragma once
// A static data set: points given as an x array and a y array that the caller owns. Several
// sets share one x array; the set keeps no copy, so a graph that refills its y buffer shows
// the new values without building the set again. Both arrays must outlive the set.
#include <cstddef>
#include <span>
#include <string>

namespace rvk::chartkit {

class QCStaticData {
public:
    // The point count is the shorter of the two arrays, so a point never reads past either.
    QCStaticData(std::string name, std::span<const float> x, std::span<const float> y);

    const std::string& GetName() const { return m_name; }
    std::size_t GetPointCount() const { return m_count; }

    // Coordinates of point i, 0 when i is not below the point count.
    float GetX(std::size_t i) const { return i < m_count ? m_x[i] : 0.0f; }
    float GetY(std::size_t i) const { return i < m_count ? m_y[i] : 0.0f; }

    const float* XData() const { return m_x.data(); }
    const float* YData() const { return m_y.data(); }

private:
    std::string m_name;
    std::span<const float> m_x;
    std::span<const float> m_y;
    std::size_t m_count;
};

} // namespace rvk::chartkit
