#pragma once
// A rectangle in fractions (0..1) of what holds it: a graph window on its page, a plot area
// or a text place in its window. Top is the upper edge, as on the screen.
namespace rvk::chartkit {

struct QCRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

} // namespace rvk::chartkit
