/*
 * Draws one axis line with its major and small ticks, horizontal for a time axis and vertical
 * otherwise. The range and tick count are first made usable, so unset or non-finite settings still
 * give a line, if need be without ticks. The map turns values into painter positions.
 */
#include "chartkit/QCAxis.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "chartkit/QCPlotMap.h"

namespace rvk::chartkit {

double QCAxis::DrawMin() const {
    return std::isfinite(m_min) ? m_min : 0.0;
}

// A missing, empty or reversed range becomes one unit long: minimum 5 and maximum 5 give 5 to 6.
double QCAxis::DrawMax() const {
    if (std::isfinite(m_min) && std::isfinite(m_max) && m_max > m_min) return m_max;
    return DrawMin() + 1.0;
}

int QCAxis::MajorTickCount() const {
    if (!std::isfinite(m_tick) || m_tick <= 0) return 0;
    // Too many steps give no ticks at all, not a shortened row. For 0 to 0.3 by 0.1 the quotient
    // can fall just below 3; the 1e-9 lifts it, giving 4 ticks.
    const double steps = (DrawMax() - DrawMin()) / m_tick;
    // A tick that lands on the maximum up to rounding is drawn.
    if (!std::isfinite(steps) || steps > kMaxMajorTicks - 1) return 0;
    return static_cast<int>(std::floor(steps + 1e-9)) + 1;
}

int QCAxis::SmallTicksDrawn() const {
    return std::clamp(m_smallTicks, 0, kMaxSmallTicks);
}

// The crossing point is held inside the plot, so an intercept beyond the range puts the line on
// the nearest edge.
double QCAxis::LinePosition(const QCPlotMap& map) const {
    if (IsTime()) {
        const double at = std::isfinite(m_intercept) ? m_intercept : map.ymin;
        return map.Y(std::clamp(at, map.ymin, map.ymax));
    }
    const double at = std::isfinite(m_intercept) ? m_intercept : map.xmin;
    return map.X(std::clamp(at, map.xmin, map.xmax));
}

void QCAxis::Draw(QPainter& painter, const QCPlotMap& map, const QColor& color) const {
    painter.setPen(QPen(color, 0));
    // 4 % of the shorter side, at least 3: a 200 by 100 plot gets major ticks of 4 and small ones
    // of 2.
    const double major = std::max(3.0, std::min(map.plot.width(), map.plot.height()) * 0.04);
    const double small = major / 2;
    const int majors = MajorTickCount();
    const int smalls = majors > 0 ? SmallTicksDrawn() : 0;
    // With a tick of 10 and 4 small ticks the step is 2, placing them at 2, 4, 6 and 8 past each
    // major.
    const double smallStep = m_tick / (smalls + 1);
    if (IsTime()) {
        const double y = LinePosition(map);
        painter.drawLine(QPointF(map.plot.left(), y), QPointF(map.plot.right(), y));
        for (int k = 0; k < majors; ++k) {
            const double t = MajorTick(k);
            painter.drawLine(QPointF(map.X(t), y), QPointF(map.X(t), y + major));
            // No small ticks follow the last major tick, where they could run past the maximum.
            for (int s = 1; s <= smalls && k + 1 < majors; ++s) {
                const double x = map.X(t + s * smallStep);
                painter.drawLine(QPointF(x, y), QPointF(x, y + small));
            }
        }
    } else {
        const double x = LinePosition(map);
        painter.drawLine(QPointF(x, map.plot.top()), QPointF(x, map.plot.bottom()));
        for (int k = 0; k < majors; ++k) {
            const double t = MajorTick(k);
            painter.drawLine(QPointF(x - major, map.Y(t)), QPointF(x, map.Y(t)));
            for (int s = 1; s <= smalls && k + 1 < majors; ++s) {
                const double y = map.Y(t + s * smallStep);
                painter.drawLine(QPointF(x - small, y), QPointF(x, y));
            }
        }
    }
}

} // namespace rvk::chartkit
