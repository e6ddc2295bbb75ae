#pragma once
// From data coordinates to device pixels inside a plot area. The ranges it is given are
// already safe (finite, max above min); values beyond them, infinities included, land just
// outside the plot area, so a wild point never sends the painter far off.
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace rvk::chartkit {

struct QCPlotMap {
    QRectF plot;
    double xmin = 0;
    double xmax = 1;
    double ymin = 0;
    double ymax = 1;

    double X(double x) const {
        return Clamp(plot.left() + (x - xmin) / (xmax - xmin) * plot.width(), plot.left(),
                     plot.right());
    }
    double Y(double y) const {
        return Clamp(plot.bottom() - (y - ymin) / (ymax - ymin) * plot.height(), plot.top(),
                     plot.bottom());
    }

private:
    static double Clamp(double v, double lo, double hi) {
        if (std::isnan(v)) return lo;
        return std::clamp(v, lo - 2.0, hi + 2.0);
    }
};

} // namespace rvk::chartkit
