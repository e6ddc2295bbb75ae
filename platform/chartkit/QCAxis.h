#pragma once
// One axis of a graph window: its range (the window's scale in that direction), the spacing of
// its major ticks, the number of small ticks between two majors, and its intercept, the value
// on the other axis where it is drawn. What was set is read back as it was set; the drawing
// uses safe forms of it, so a damaged profile (a range of 0 or less, NaN, infinities, a
// spacing of 0 or less or far too fine) draws a plain axis instead of hanging.
#include <QColor>

class QPainter;

namespace rvk::chartkit {

struct QCPlotMap;

class QCAxis {
public:
    // The side numbers graph builders pass.
    static constexpr int kTime = 0;
    static constexpr int kValue = 1;
    // Beyond these the ticks are not drawn (majors) or cut to the limit (small ticks).
    static constexpr int kMaxMajorTicks = 200;
    static constexpr int kMaxSmallTicks = 20;

    explicit QCAxis(int side) : m_side(side == kValue ? kValue : kTime) {}

    int GetSide() const { return m_side; }
    bool IsTime() const { return m_side == kTime; }

    void SetRange(double min, double max) {
        m_min = min;
        m_max = max;
    }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    void SetTick(double spacing) { m_tick = spacing; }
    double GetTick() const { return m_tick; }
    void SetSmallTicks(int count) { m_smallTicks = count; }
    int GetSmallTicks() const { return m_smallTicks; }
    void SetIntercept(double value) { m_intercept = value; }
    double GetIntercept() const { return m_intercept; }

    // Shown once a builder adds it; a hidden axis still gives the window its scale.
    void SetVisible(bool on) { m_visible = on; }
    bool IsVisible() const { return m_visible; }

    // The range drawn: the one set when finite and increasing, else one unit from a finite
    // minimum (or 0..1).
    double DrawMin() const;
    double DrawMax() const;
    // The major ticks drawn, from the minimum on: none when the spacing is not a positive
    // finite number or would give more than kMaxMajorTicks.
    int MajorTickCount() const;
    double MajorTick(int k) const { return DrawMin() + k * m_tick; }
    // Small ticks between two majors, 0..kMaxSmallTicks.
    int SmallTicksDrawn() const;

    // Where the line lies in pixels: the y of the time axis, the x of the value axis, at the
    // intercept held inside the other axis's range.
    double LinePosition(const QCPlotMap& map) const;
    // The line, drawn at the intercept (held inside the other axis's range), and its ticks.
    void Draw(QPainter& painter, const QCPlotMap& map, const QColor& color) const;

private:
    int m_side;
    double m_min = 0;
    double m_max = 1;
    double m_tick = 0;
    int m_smallTicks = 0;
    double m_intercept = 0;
    bool m_visible = false;
};

} // namespace rvk::chartkit
