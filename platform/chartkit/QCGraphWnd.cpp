#include "chartkit/QCGraphWnd.h"

#include <QFontMetricsF>
#include <QPainter>

#include "chartkit/QCColorTable.h"
#include "chartkit/QCPage.h"

namespace rvk::chartkit {

QCGraphWnd::QCGraphWnd() : m_font(QStringLiteral("Arial")) {
    m_font.setPointSizeF(8);
}

QCGraphWnd::~QCGraphWnd() = default;

void QCGraphWnd::SetFont(const std::string& face, double points) {
    m_font = QFont(QString::fromStdString(face));
    // A size Qt refuses (0 or less, NaN) keeps the default.
    if (points > 0 && points < 1000) m_font.setPointSizeF(points);
}

void QCGraphWnd::SetFontStyle(int style) {
    m_font.setBold(style & 1);
    m_font.setItalic(style & 2);
}

void QCGraphWnd::AddText(const std::string& text, double x, double y, int alignment) {
    m_texts.push_back({QString::fromStdString(text), m_font, m_color, x, y, alignment});
}

void QCGraphWnd::AddBitmap(const std::string& path, const QCRect& at, int) {
    m_bitmaps.push_back({QImage(QString::fromStdString(path)), QCPage::SafeFractions(at)});
}

void QCGraphWnd::SetPlotArea(double left, double top, double right, double bottom, int color) {
    m_plotArea = QCPage::SafeFractions(QCRect{left, top, right, bottom});
    m_plotColor = color;
}

void QCGraphWnd::SetScales(double xmin, double ymin, double xmax, double ymax) {
    m_timeAxis.SetRange(xmin, xmax);
    m_valueAxis.SetRange(ymin, ymax);
}

void QCGraphWnd::SetIntercepts(double xIntercept, double yIntercept) {
    m_valueAxis.SetIntercept(xIntercept);
    m_timeAxis.SetIntercept(yIntercept);
}

QCAxis* QCGraphWnd::AddAxis(int side, double tick, int smallTicks) {
    QCAxis& axis = side == QCAxis::kValue ? m_valueAxis : m_timeAxis;
    axis.SetTick(tick);
    axis.SetSmallTicks(smallTicks);
    axis.SetVisible(true);
    return &axis;
}

QCAxisLabels* QCGraphWnd::AddAxisLabels(const QCAxis& axis, int format) {
    m_labels.push_back(std::make_unique<QCAxisLabels>(axis, format, m_font, QCColor(m_color)));
    return m_labels.back().get();
}

QCStaticPlot* QCGraphWnd::AddStaticPlot(const QCStaticData& data) {
    m_staticPlots.push_back(std::make_unique<QCStaticPlot>(data, QCColor(m_color)));
    return m_staticPlots.back().get();
}

void QCGraphWnd::RemoveStaticPlot(const QCStaticPlot* plot) {
    std::erase_if(m_staticPlots, [plot](const auto& p) { return p.get() == plot; });
}

void QCGraphWnd::AddTitle(const std::string& text) {
    m_titles.push_back(Title{QString::fromStdString(text), m_font, m_color});
}

void QCGraphWnd::Invalidate() {
    if (m_page) m_page->InvalidatePage();
}

QCPlotMap QCGraphWnd::PlotMap(const QRectF& window) const {
    QCPlotMap map;
    map.plot = QCPage::PlaceRect(m_plotArea, window);
    map.xmin = m_timeAxis.DrawMin();
    map.xmax = m_timeAxis.DrawMax();
    map.ymin = m_valueAxis.DrawMin();
    map.ymax = m_valueAxis.DrawMax();
    return map;
}

void QCGraphWnd::DrawData(QPainter&, const QRectF&, const QCPlotMap&) const {}

void QCGraphWnd::Draw(QPainter& painter, const QRectF& window) const {
    painter.save();
    painter.setClipRect(window);
    painter.fillRect(window, QCColor(m_background));
    const QCPlotMap map = PlotMap(window);
    if (m_plotColor >= 0 && m_plotColor != m_background)
        painter.fillRect(map.plot, QCColor(m_plotColor));
    painter.save();
    painter.setClipRect(map.plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    for (const auto& plot : m_staticPlots)
        plot->Draw(painter, map);
    DrawData(painter, window, map);
    painter.restore();
    for (const QCAxis* axis : {&m_timeAxis, &m_valueAxis})
        if (axis->IsVisible()) axis->Draw(painter, map, QCColor(0));
    for (const auto& labels : m_labels)
        labels->Draw(painter, map);
    double baseline = map.plot.top();
    for (auto it = m_titles.rbegin(); it != m_titles.rend(); ++it) {
        const QFontMetricsF metrics(it->font, painter.device());
        baseline -= metrics.descent() + 2;
        painter.setFont(it->font);
        painter.setPen(QCColor(it->color));
        const double w = metrics.horizontalAdvance(it->text);
        painter.drawText(QPointF(map.plot.center().x() - w / 2, baseline), it->text);
        baseline -= metrics.ascent();
    }
    for (const Bitmap& b : m_bitmaps)
        if (!b.image.isNull()) painter.drawImage(QCPage::PlaceRect(b.at, window), b.image);
    for (const Text& t : m_texts) {
        const QFontMetricsF metrics(t.font, painter.device());
        painter.setFont(t.font);
        painter.setPen(QCColor(t.color));
        const QPointF at(window.left() + t.x * window.width(),
                         window.top() + t.y * window.height());
        double line = t.alignment == kBaseline ? at.y() : at.y() + metrics.ascent();
        for (const QString& part : t.text.split('\n')) {
            if (!part.isEmpty()) painter.drawText(QPointF(at.x(), line), part);
            line += metrics.lineSpacing();
        }
    }
    painter.restore();
}

} // namespace rvk::chartkit
