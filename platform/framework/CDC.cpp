/*
 * Keeps the drawing state of a device context and turns the public calls into the virtual
 * primitives that a device implements. The setters return the former value, so a caller can put it
 * back after drawing.
 */
#include "framework/CDC.h"

#include <utility>

namespace rvk::framework {

bool CFont::CreatePointFont(int pointTenths, const std::string& face, CDC* dc) {
    if (pointTenths <= 0 || face.empty()) return false;
    // Built on a copy, so a refused font leaves this one unchanged; bold and italic carry over.
    CFont made = *this;
    made.m_face = face;
    made.m_pointTenths = pointTenths;
    if (dc && !dc->CanRealize(made)) return false;
    *this = made;
    return true;
}

CFont DefaultFont() {
    CFont font;
    font.CreatePointFont(100, "Arial");
    return font;
}

CDC::CDC() : m_font(DefaultFont()) {}

CDC::~CDC() = default;

// Drawing uses the copy in m_font, so later changes to the caller's font show only once it is
// selected again. The pointer is not owned. Passing back a null result selects the starting font
// again.
CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = m_selected;
    m_selected = font && font->IsCreated() ? font : nullptr;
    m_font = m_selected ? *m_selected : DefaultFont();
    return previous;
}

unsigned CDC::SetTextAlign(unsigned flags) {
    return std::exchange(m_align, flags);
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(m_textColor, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(m_bkColor, color);
}

int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

void CDC::SetPen(COLORREF color, int width) {
    m_penColor = color;
    m_penWidth = width < 0 ? 0 : width;
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint previous = m_position;
    m_position = {x, y};
    return previous;
}

bool CDC::LineTo(int x, int y) {
    DrawLine(m_position, {x, y}, m_penColor, m_penWidth);
    m_position = {x, y};
    return true;
}

bool CDC::TextOut(int x, int y, const std::string& text) {
    const bool updateCp = (m_align & TA_UPDATECP) != 0;
    if (updateCp) {
        x = m_position.x;
        y = m_position.y;
    }
    // The state refers to m_font, so a device must not keep it after DrawText returns.
    TextState state{m_font, m_align, m_textColor, m_bkColor, m_bkMode == OPAQUE};
    DrawText(x, y, text, state);
    if (updateCp) m_position.x = x + MeasureText(m_font, text).cx;
    return true;
}

bool CDC::StretchBlt(int x, int y, int w, int h, const DibPixels& source, int sx, int sy, int sw,
                     int sh, uint32_t) {
    if (source.IsNull() || w == 0 || h == 0) return false;
    // Sizes become edges: x 10 and w 30 give left 10 and right 40.
    DrawBitmap({x, y, x + w, y + h}, source, {sx, sy, sx + sw, sy + sh});
    return true;
}

int CDC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                       const DibPixels& source, unsigned, uint32_t rop) {
    return StretchBlt(x, y, w, h, source, sx, sy, sw, sh, rop) ? sh : 0;
}

} // namespace rvk::framework
