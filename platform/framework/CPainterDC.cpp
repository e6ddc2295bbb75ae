/*
 * Draws text, lines and bitmaps through a QPainter and takes its measures from the paint device.
 * Measuring and drawing build the same Qt font and use metrics bound to the same device, so
 * measured text matches what is drawn. The drawing methods do nothing while there is no painter,
 * but device measures work without one. Both the device and the painter belong to the caller and
 * must outlive their use here.
 */
#include "framework/CPainterDC.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace rvk::framework {

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

CPainterDC::CPainterDC(QPaintDevice& device, QPainter* painter, bool printing)
    : m_device(device), m_painter(painter) {
    m_bPrinting = printing;
}

int CPainterDC::GetDeviceCaps(int index) const {
    switch (index) {
    case HORZRES:
        return m_device.width();
    case VERTRES:
        return m_device.height();
    case LOGPIXELSX:
        return m_device.logicalDpiX();
    case LOGPIXELSY:
        return m_device.logicalDpiY();
    case HORZSIZE:
        return m_device.widthMM();
    case VERTSIZE:
        return m_device.heightMM();
    default:
        return 0;
    }
}

bool CPainterDC::CanRealize(const CFont&) const {
    return !QFontDatabase::families().isEmpty();
}

QFont CPainterDC::ToQFont(const CFont& font) {
    QFont q(QString::fromStdString(font.m_face));
    // The size is kept in tenths of a point: 105 gives 10.5 points.
    q.setPointSizeF(font.m_pointTenths / 10.0);
    q.setBold(font.m_bold);
    q.setItalic(font.m_italic);
    return q;
}

CSize CPainterDC::MeasureText(const CFont& font, const std::string& text) const {
    // Binding the metrics to the device applies its resolution; without it a printer's text would
    // be measured at screen resolution.
    QFontMetricsF metrics(ToQFont(font), &m_device);
    return {static_cast<int>(std::lround(metrics.horizontalAdvance(QString::fromStdString(text)))),
            static_cast<int>(std::lround(metrics.height()))};
}

void CPainterDC::DrawText(int x, int y, const std::string& text, const TextState& state) {
    if (!m_painter) return;
    const QString q = QString::fromStdString(text);
    QFont font = ToQFont(state.font);
    m_painter->setFont(font);
    QFontMetricsF metrics(font, &m_device);
    const double width = metrics.horizontalAdvance(q);
    double left = x;
    // TA_CENTER contains the TA_RIGHT bit, so it is compared whole and tested first. With x 100
    // and a width of 40, the text starts at 80 when centred, 60 when right-aligned and 100
    // otherwise.
    if ((state.align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (state.align & TA_RIGHT)
        left -= width;
    double baseline = y;
    // Qt draws from the baseline, so y is converted. With y 50, ascent 12 and descent 3, the
    // baseline is 50 for TA_BASELINE, 47 for TA_BOTTOM and 62 for top alignment.
    if ((state.align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (state.align & TA_BOTTOM)
        baseline = y - metrics.descent();
    else
        baseline = y + metrics.ascent();
    // A white background is not filled even in opaque mode, so what is already under the text
    // stays visible.
    if (state.opaque && state.background != RGB(255, 255, 255))
        m_painter->fillRect(QRectF(left, baseline - metrics.ascent(), width, metrics.height()),
                            ToQColor(state.background));
    m_painter->setPen(ToQColor(state.color));
    m_painter->drawText(QPointF(left, baseline), q);
}

void CPainterDC::DrawLine(CPoint from, CPoint to, COLORREF color, int width) {
    if (!m_painter) return;
    QPen pen(ToQColor(color));
    pen.setWidth(width);
    // A cosmetic pen stays one pixel wide whatever the painter's scale.
    if (width == 0) pen.setCosmetic(true);
    m_painter->setPen(pen);
    m_painter->drawLine(from.x, from.y, to.x, to.y);
}

void CPainterDC::DrawBitmap(const CRect& target, const DibPixels& source, const CRect& part) {
    if (!m_painter) return;
    // The QImage wraps the pixels without copying them, so the source buffer must stay valid until
    // drawImage returns.
    const QImage image(source.bits, source.width, source.height, source.bytesPerLine,
                       QImage::Format_ARGB32);
    m_painter->drawImage(QRectF(target.left, target.top, target.Width(), target.Height()), image,
                         QRectF(part.left, part.top, part.Width(), part.Height()));
}

} // namespace rvk::framework
