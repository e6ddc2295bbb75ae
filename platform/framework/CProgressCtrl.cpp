/*
 * Adapts QProgressBar to a control with an id, a clamped position and a bar colour given as a
 * packed number.
 */
#include "framework/CProgressCtrl.h"

#include <QPalette>

namespace rvk::framework {

CProgressCtrl::CProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    // A smooth bar: no text inside it.
    setTextVisible(false);
    setRange(0, 100);
    // A new QProgressBar holds a value below its minimum; setting 0 makes the first SetPos return
    // 0.
    setValue(0);
}

bool CProgressCtrl::Create(bool visible, const QRect& rect, QWidget* parent, unsigned id) {
    setParent(parent);
    m_id = id;
    setGeometry(rect);
    // Comes after setParent, which hides the widget.
    setVisible(visible);
    return true;
}

void CProgressCtrl::SetRange(int lower, int upper) {
    setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = minimum();
    upper = maximum();
}

int CProgressCtrl::SetPos(int position) {
    const int previous = value();
    // QProgressBar ignores a value outside its range, so it is clamped first: 150 on 0 to 100
    // becomes 100.
    if (position < minimum()) position = minimum();
    if (position > maximum()) position = maximum();
    setValue(position);
    return previous;
}

int CProgressCtrl::GetPos() const {
    return value();
}

void CProgressCtrl::SetBarColor(uint32_t color) {
    m_barColor = color;
    QPalette p = palette();
    // Red is the low byte: 0x000000FF gives a pure red bar.
    p.setColor(QPalette::Highlight,
               QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    setPalette(p);
}

} // namespace rvk::framework
