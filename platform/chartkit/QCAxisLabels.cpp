/*
 * Writes the numbers beside an axis's major ticks. Draw takes the tick values and the line's
 * position from the axis, so numbers and ticks stay together, and turns each value into words
 * through Text. Its offsets come from font metrics for the painter's device.
 */
#include "chartkit/QCAxisLabels.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "chartkit/QCAxis.h"
#include "chartkit/QCPlotMap.h"

namespace rvk::chartkit {

QString QCAxisLabels::Text(double value) const {
    // Ticks are counted from the minimum, so a zero tick can come out as a rounding residue.
    const double tick = m_axis.GetTick();
    // From -0.3 with a spacing of 0.1, the tick at zero comes out as about 5.55e-17; being under a
    // millionth of the spacing, it prints as 0.
    if (std::isfinite(tick) && std::fabs(value) < std::fabs(tick) * 1e-6) value = 0;
    if (m_format == 1) return QString::number(value, 'f', 2);
    return QString::number(value, 'g', 4);
}

void QCAxisLabels::Draw(QPainter& painter, const QCPlotMap& map) const {
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QFontMetricsF metrics(m_font, painter.device());
    const double gap = metrics.height() * 0.3;
    const int majors = m_axis.MajorTickCount();
    for (int k = 0; k < majors; ++k) {
        const double t = m_axis.MajorTick(k);
        const QString text = Text(t);
        const double w = metrics.horizontalAdvance(text);
        if (m_axis.IsTime()) {
            const double y = m_axis.LinePosition(map);
            painter.drawText(QPointF(map.X(t) - w / 2, y + gap + metrics.ascent() + gap), text);
        } else {
            const double x = m_axis.LinePosition(map);
            // Right-aligned: the text ends two gaps left of the line whatever its width.
            painter.drawText(QPointF(x - gap * 2 - w, map.Y(t) + metrics.ascent() / 2 - 1), text);
        }
    }
}

} // namespace rvk::chartkit
