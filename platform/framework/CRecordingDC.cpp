/*
 * Appends one Op to m_ops for each drawing call, in call order, and answers capability queries
 * from the numbers given to the constructor. Coordinates and alignment are stored as passed,
 * without working out where aligned text would land. Texts and Find read the list back, so a test
 * can check a layout without any pixels.
 */
#include "framework/CRecordingDC.h"

namespace rvk::framework {

namespace {

// Characters, not bytes: a UTF-8 continuation byte adds nothing.
int CharacterCount(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

CRecordingDC::CRecordingDC(bool printing, int width, int height, int dpi)
    : m_width(width), m_height(height), m_dpi(dpi) {
    m_bPrinting = printing;
}

CRecordingDC CRecordingDC::Paper() {
    // A4 less 6.35 mm margins at 600 dpi.
    return CRecordingDC(true, 4810, 6865, 600);
}

int CRecordingDC::GetDeviceCaps(int index) const {
    switch (index) {
    case HORZRES:
        return m_width;
    case VERTRES:
        return m_height;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return m_dpi;
    case HORZSIZE:
        // 25.4 mm to the inch, in whole numbers: multiplying first keeps the precision, and 4810
        // pixels at 600 dpi give 203 mm, rounded down.
        return m_width * 254 / (m_dpi * 10);
    case VERTSIZE:
        return m_height * 254 / (m_dpi * 10);
    default:
        return 0;
    }
}

CSize CRecordingDC::MeasureText(const CFont& font, const std::string& text) const {
    const int em = font.m_pointTenths * m_dpi / 720;
    return {CharacterCount(text) * (em / 2), em * 23 / 20};
}

void CRecordingDC::DrawText(int x, int y, const std::string& text, const TextState& state) {
    Op op;
    op.kind = Kind::Text;
    op.x = x;
    op.y = y;
    op.text = text;
    op.color = state.color;
    op.face = state.font.m_face;
    op.pointTenths = state.font.m_pointTenths;
    op.align = state.align;
    m_ops.push_back(std::move(op));
}

void CRecordingDC::DrawLine(CPoint from, CPoint to, COLORREF color, int) {
    Op op;
    op.kind = Kind::Line;
    op.x = from.x;
    op.y = from.y;
    op.to = to;
    op.color = color;
    m_ops.push_back(std::move(op));
}

void CRecordingDC::DrawBitmap(const CRect& target, const DibPixels& source, const CRect&) {
    Op op;
    op.kind = Kind::Bitmap;
    op.x = target.left;
    op.y = target.top;
    op.target = target;
    op.sourceSize = {source.width, source.height};
    m_ops.push_back(std::move(op));
}

std::vector<std::string> CRecordingDC::Texts() const {
    std::vector<std::string> texts;
    for (const Op& op : m_ops)
        if (op.kind == Kind::Text) texts.push_back(op.text);
    return texts;
}

// The pointer leads into m_ops, so it holds only until the next drawing call or Clear.
const CRecordingDC::Op* CRecordingDC::Find(const std::string& text) const {
    for (const Op& op : m_ops)
        if (op.kind == Kind::Text && op.text == text) return &op;
    return nullptr;
}

} // namespace rvk::framework
