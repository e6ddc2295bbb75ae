#pragma once
// A real-time plot: a view on a document's series from a start index on. Point i of the series
// is drawn at x = (i - start) * x step. A plot made on a series that already holds points
// shows them all, so a graph opened during or after a test shows the whole run; emptying the
// plot moves its start to the series's end and leaves the series as it is. When the series is
// reset below the start, the plot shows the new run from its first point.
#include <QColor>

#include <cstddef>

class QPainter;

namespace rvk::chartkit {

class QCDynData;
struct QCPlotMap;

class QCRTPlot {
public:
    QCRTPlot(const QCDynData& series, double xStep, QColor color)
        : m_series(series), m_xStep(xStep), m_color(color) {}

    const QCDynData& GetSeries() const { return m_series; }
    double GetXStep() const { return m_xStep; }
    void SetColor(QColor color) { m_color = color; }

    // Empties the plot: the points the series holds now are no longer shown.
    void Clear();
    // Shows the series from its first point again.
    void ShowWholeSeries() { m_start = 0; }
    // The first series point shown, and how many are shown.
    std::size_t GetStartIndex() const;
    std::size_t GetShownCount() const;

    // The line through the shown points; a point that is not a number breaks it.
    void Draw(QPainter& painter, const QCPlotMap& map) const;

private:
    const QCDynData& m_series;
    double m_xStep;
    QColor m_color;
    std::size_t m_start = 0;
};

} // namespace rvk::chartkit
