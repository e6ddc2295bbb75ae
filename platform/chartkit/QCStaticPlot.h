#pragma once
// A plot of a static data set: its points at their own x and y. The set keeps no copy of its
// arrays, so a caller that refills them shows the new values at the next drawing.
#include <QColor>

class QPainter;

namespace rvk::chartkit {

class QCStaticData;
struct QCPlotMap;

class QCStaticPlot {
public:
    QCStaticPlot(const QCStaticData& data, QColor color) : m_data(data), m_color(color) {}

    const QCStaticData& GetData() const { return m_data; }
    void SetColor(QColor color) { m_color = color; }

    void Draw(QPainter& painter, const QCPlotMap& map) const;

private:
    const QCStaticData& m_data;
    QColor m_color;
};

} // namespace rvk::chartkit
