#pragma once
// The numbers at an axis's major ticks, below the time axis or left of the value axis. The
// format flag chooses the text: 0 shortest (up to four significant digits, "10", "0.5"), 1 two
// decimals ("0.50").
#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace rvk::chartkit {

class QCAxis;
struct QCPlotMap;

class QCAxisLabels {
public:
    QCAxisLabels(const QCAxis& axis, int format, QFont font, QColor color)
        : m_axis(axis), m_format(format), m_font(std::move(font)), m_color(color) {}

    const QCAxis& GetAxis() const { return m_axis; }
    void SetFormat(int format) { m_format = format; }
    int GetFormat() const { return m_format; }

    // The text of one value in this format.
    QString Text(double value) const;
    void Draw(QPainter& painter, const QCPlotMap& map) const;

private:
    const QCAxis& m_axis;
    int m_format;
    QFont m_font;
    QColor m_color;
};

} // namespace rvk::chartkit
