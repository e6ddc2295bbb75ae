/*
 * Draws the part of a series that begins at a start index, fetching its count and array afresh for
 * each drawing.
 */
#include "chartkit/QCRTPlot.h"

#include <QPainter>

#include <cmath>

#include "chartkit/QCDynData.h"
#include "chartkit/QCSeriesLine.h"

namespace rvk::chartkit {

void QCRTPlot::Clear() {
    m_start = m_series.GetPointCount();
}

std::size_t QCRTPlot::GetStartIndex() const {
    // A start equal to the count is valid and shows nothing, as right after Clear.
    return m_start <= m_series.GetPointCount() ? m_start : 0;
}

std::size_t QCRTPlot::GetShownCount() const {
    return m_series.GetPointCount() - GetStartIndex();
}

void QCRTPlot::Draw(QPainter& painter, const QCPlotMap& map) const {
    const std::size_t start = GetStartIndex();
    const std::size_t count = m_series.GetPointCount();
    if (!std::isfinite(m_xStep) || count <= start) return;
    const float* points = m_series.Data();
    painter.setPen(QPen(m_color, 0));
    // With start 100 and step 0.5, series point 104 has i = 4 and is drawn at x = 2.
    QCDrawSeriesLine(
        painter, map, count - start,
        [&](std::size_t i) { return static_cast<double>(i) * m_xStep; },
        [&](std::size_t i) { return static_cast<double>(points[start + i]); });
}

} // namespace rvk::chartkit
