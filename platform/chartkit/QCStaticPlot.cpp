/*
 * Feeds a data set's points to the shared line routine, with a zero-width pen that stays one pixel
 * wide under scaling.
 */
#include "chartkit/QCStaticPlot.h"

#include "chartkit/QCSeriesLine.h"
#include "chartkit/QCStaticData.h"

namespace rvk::chartkit {

void QCStaticPlot::Draw(QPainter& painter, const QCPlotMap& map) const {
    painter.setPen(QPen(m_color, 0));
    QCDrawSeriesLine(
        painter, map, m_data.GetPointCount(), [&](std::size_t i) { return m_data.GetX(i); },
        [&](std::size_t i) { return m_data.GetY(i); });
}

} // namespace rvk::chartkit
