/*
 * Holds a growing series of floats in room reserved by the constructor. Single and block appends
 * both stop at the capacity, so the vector does not reallocate while points go in, and readers get
 * copies or a default instead of reading past the end.
 */
#include "chartkit/QCDynData.h"

#include <algorithm>
#include <utility>

namespace rvk::chartkit {

QCDynData::QCDynData(std::string name, std::string label, std::size_t capacity)
    : m_name(std::move(name)), m_label(std::move(label)), m_capacity(capacity) {
    m_points.reserve(m_capacity);
}

bool QCDynData::AppendPoint(float value) {
    if (IsFull()) return false;
    m_points.push_back(value);
    return true;
}

std::size_t QCDynData::AppendPoints(const float* values, std::size_t n) {
    if (values == nullptr) return 0;
    // The subtraction cannot wrap because the count never passes the capacity: with room for 5940
    // and 5938 held, n = 5 takes 2.
    const std::size_t taken = std::min(n, m_capacity - m_points.size());
    m_points.insert(m_points.end(), values, values + taken);
    return taken;
}

void QCDynData::Reset() {
    m_points.clear();
}

std::size_t QCDynData::SetPoints(const float* values, std::size_t n) {
    // Cleared before the null check in AppendPoints, so a null pointer leaves the set empty.
    m_points.clear();
    return AppendPoints(values, n);
}

float QCDynData::GetPoint(std::size_t i) const {
    return i < m_points.size() ? m_points[i] : 0.0f;
}

std::size_t QCDynData::ReadPoints(float* dest, std::size_t maxCount, std::size_t first) const {
    if (dest == nullptr || first >= m_points.size()) return 0;
    const std::size_t count = std::min(maxCount, m_points.size() - first);
    std::copy_n(m_points.begin() + static_cast<std::ptrdiff_t>(first), count, dest);
    return count;
}

} // namespace rvk::chartkit
