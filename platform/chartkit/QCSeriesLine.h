#pragma once
// The line through a series's points in a plot area, shared by the static and real-time
// plots. A point whose x or y is not a number breaks the line; infinities and values off the
// scale land at the plot's edge.
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chartkit/QCPlotMap.h"

namespace rvk::chartkit {

// Points that fall in one pixel column are drawn as the column's first, lowest, highest and
// last: the same line, whatever the length of the series, at the cost of the plot's width.
template <class XAt, class YAt>
void QCDrawSeriesLine(QPainter& painter, const QCPlotMap& map, std::size_t count, XAt xAt,
                      YAt yAt) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(std::min<std::size_t>(count, 4096)));
    struct Column {
        double key = 0;
        QPointF first, low, high, last;
        std::size_t lowAt = 0, highAt = 0;
        bool open = false;
    } column;
    auto emitColumn = [&] {
        if (!column.open) return;
        line.append(column.first);
        // The extremes in the order they came.
        const bool lowFirst = column.lowAt <= column.highAt;
        const QPointF& a = lowFirst ? column.low : column.high;
        const QPointF& b = lowFirst ? column.high : column.low;
        if (a != line.back()) line.append(a);
        if (b != line.back()) line.append(b);
        if (column.last != line.back()) line.append(column.last);
        column.open = false;
    };
    auto flush = [&] {
        emitColumn();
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
        const QPointF point(map.X(x), map.Y(y));
        const double key = std::floor(point.x());
        if (column.open && key == column.key) {
            // Device y grows downwards: the lowest value has the largest y.
            if (point.y() > column.low.y()) column.low = point, column.lowAt = i;
            if (point.y() < column.high.y()) column.high = point, column.highAt = i;
            column.last = point;
            continue;
        }
        emitColumn();
        column.key = key;
        column.first = column.low = column.high = column.last = point;
        column.lowAt = column.highAt = i;
        column.open = true;
    }
    flush();
}

} // namespace rvk::chartkit
