#include "chartkit/QCRTPlot.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

#include "chartkit/QCDynData.h"
#include "chartkit/QCPlotMap.h"

namespace rvk::chartkit {

void QCRTPlot::Clear() {
    m_start = m_series.GetPointCount();
}

std::size_t QCRTPlot::GetStartIndex() const {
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
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(count - start));
    auto flush = [&] {
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    for (std::size_t i = start; i < count; ++i) {
        const float y = points[i];
        if (std::isnan(y)) {
            flush();
            continue;
        }
        line.append(QPointF(map.X(static_cast<double>(i - start) * m_xStep), map.Y(y)));
    }
    flush();
}

} // namespace rvk::chartkit
