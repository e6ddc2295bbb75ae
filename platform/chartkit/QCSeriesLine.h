#pragma once
// The line through a series's points in a plot area, shared by the static and real-time
// plots. A point whose x or y is not a number breaks the line; infinities and values off the
// scale land at the plot's edge.
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstddef>

#include "chartkit/QCPlotMap.h"

namespace rvk::chartkit {

template <class XAt, class YAt>
void QCDrawSeriesLine(QPainter& painter, const QCPlotMap& map, std::size_t count, XAt xAt,
                      YAt yAt) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(count));
    auto flush = [&] {
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        const double x = xAt(i);
        const double y = yAt(i);
        if (std::isnan(x) || std::isnan(y)) {
            flush();
            continue;
        }
        line.append(QPointF(map.X(x), map.Y(y)));
    }
    flush();
}

} // namespace rvk::chartkit
