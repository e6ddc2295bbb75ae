/*
 * Keeps views of the caller's arrays; 100 x values with 80 y values give 80 points.
 */
#include "chartkit/QCStaticData.h"

#include <algorithm>
#include <utility>

namespace rvk::chartkit {

QCStaticData::QCStaticData(std::string name, std::span<const float> x, std::span<const float> y)
    : m_name(std::move(name)), m_x(x), m_y(y), m_count(std::min(x.size(), y.size())) {}

} // namespace rvk::chartkit
