/*
 * Collects the elements of a graph window and paints them in layers. Elements copy the font or
 * colour number they use when added, so a later change of those settings does not restyle them.
 * For each drawing, PlotMap joins the plot area and both axes' drawn ranges into one mapping,
 * which places plots, lines, axes, numbers and titles; legend, bitmaps and texts are placed by
 * window fractions instead. Series and vertical line changes such as AddSeries ask the page to
 * repaint, while most other setters leave that to the caller.
 */
#include "chartkit/QCGraphWnd.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "chartkit/QCColorTable.h"
#include "chartkit/QCPage.h"

namespace rvk::chartkit {

QCGraphWnd::QCGraphWnd() : m_font(QStringLiteral("Arial")) {
    m_font.setPointSizeF(8);
}

QCGraphWnd::~QCGraphWnd() = default;

void QCGraphWnd::SetFont(const std::string& face, double points) {
    // The new QFont drops the earlier bold and italic settings, so SetFontStyle has to be called
    // after SetFont.
    m_font = QFont(QString::fromStdString(face));
    // A size Qt refuses (0 or less, NaN) keeps the default.
    if (points > 0 && points < 1000) m_font.setPointSizeF(points);
}

void QCGraphWnd::SetFontStyle(int style) {
    // Both bits are set anew on each call: 3 gives bold italic, 0 clears both.
    m_font.setBold(style & 1);
    m_font.setItalic(style & 2);
}

void QCGraphWnd::AddText(const std::string& text, double x, double y, int alignment) {
    m_texts.push_back({QString::fromStdString(text), m_font, m_color, x, y, alignment});
}

void QCGraphWnd::AddBitmap(const std::string& path, const QCRect& at, int) {
    // The file is read here, once; an unreadable one stays in the list as a null image, which
    // keeps the indexes of HasBitmap in step with the calls.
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
    // The two cross over: an axis stores the value on the other axis where it lies, so the x
    // intercept belongs to the value axis.
    m_valueAxis.SetIntercept(xIntercept);
    m_timeAxis.SetIntercept(yIntercept);
}

QCAxis* QCGraphWnd::AddAxis(int side, double tick, int smallTicks) {
    // A side other than kValue means the time axis. There is one axis per side, so a second call
    // replaces its ticks rather than adding an axis.
    QCAxis& axis = side == QCAxis::kValue ? m_valueAxis : m_timeAxis;
    axis.SetTick(tick);
    axis.SetSmallTicks(smallTicks);
    axis.SetVisible(true);
    return &axis;
}

QCAxisLabels* QCGraphWnd::AddAxisLabels(const QCAxis& axis, int format) {
    // The labels keep a reference to the axis, so it must outlive them, as the window's own two
    // axes do.
    m_labels.push_back(std::make_unique<QCAxisLabels>(axis, format, m_font, QCColor(m_color)));
    return m_labels.back().get();
}

QCStaticPlot* QCGraphWnd::AddStaticPlot(const QCStaticData& data) {
    m_staticPlots.push_back(std::make_unique<QCStaticPlot>(data, QCColor(m_color)));
    return m_staticPlots.back().get();
}

void QCGraphWnd::RemoveStaticPlot(const QCStaticPlot* plot) {
    // Only addresses are compared, so a pointer that is not in the list removes nothing.
    std::erase_if(m_staticPlots, [plot](const auto& p) { return p.get() == plot; });
}

int QCGraphWnd::AddSeries(const QCStaticData& data) {
    m_series.push_back({std::make_unique<QCStaticPlot>(data, QCColor(m_color)), m_color});
    Invalidate();
    // The size after the push is the handle, so the first series gets 1. No method takes a series
    // out, which keeps handles valid for the window's life.
    return static_cast<int>(m_series.size());
}

const QCStaticData* QCGraphWnd::GetSeriesData(int handle) const {
    if (handle < 1 || handle > static_cast<int>(m_series.size())) return nullptr;
    return &m_series[static_cast<std::size_t>(handle - 1)].plot->GetData();
}

int QCGraphWnd::GetSeriesColor(int handle) const {
    if (handle < 1 || handle > static_cast<int>(m_series.size())) return -1;
    return m_series[static_cast<std::size_t>(handle - 1)].color;
}

void QCGraphWnd::SetSeriesColor(int handle, int number) {
    if (handle < 1 || handle > static_cast<int>(m_series.size())) return;
    Series& s = m_series[static_cast<std::size_t>(handle - 1)];
    // The number and the plot's colour must change together: the legend sample is drawn from the
    // number, the trace from the plot.
    s.color = number;
    s.plot->SetColor(QCColor(number));
}

void QCGraphWnd::RedrawSeries(int handle) {
    if (handle < 1 || handle > static_cast<int>(m_series.size())) return;
    // Counted only for a known handle, so the count shows redraws that reached a series.
    ++m_seriesRedraws;
    // The series is drawn from its buffer as it is now, at the next painting.
    Invalidate();
}

void QCGraphWnd::AddLegend(std::vector<std::string> entries, const QCRect& box) {
    // A window has one legend; a second call replaces the first.
    m_legend.entries.clear();
    for (const std::string& e : entries)
        m_legend.entries.push_back(QString::fromStdString(e));
    m_legend.box = QCPage::SafeFractions(box);
    m_legend.font = m_font;
    m_legend.shown = true;
}

void QCGraphWnd::AddAxisTitle(const QCAxis& axis, const std::string& text) {
    // Only the side is kept. Titles add up, and GetAxisTitle returns the first one added for a
    // side.
    m_axisTitles.push_back({axis.GetSide(), QString::fromStdString(text), m_font, m_color});
}

QString QCGraphWnd::GetAxisTitle(int side) const {
    for (const AxisTitle& t : m_axisTitles)
        if (t.side == side) return t.text;
    return {};
}

void QCGraphWnd::AddVerticalLine(double x, double y1, double y2, int style, int width) {
    m_lines.push_back({x, y1, y2, style, width, m_color});
    Invalidate();
}

void QCGraphWnd::RemoveVerticalLines() {
    m_lines.clear();
    Invalidate();
}

void QCGraphWnd::DrawLegend(QPainter& painter, const QRectF& window) const {
    if (!m_legend.shown) return;
    const QRectF box = QCPage::PlaceRect(m_legend.box, window);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(QCColor(0), 0));
    painter.drawRect(box);
    const QFontMetricsF metrics(m_legend.font, painter.device());
    painter.setFont(m_legend.font);
    const double pad = metrics.height() * 0.4;
    const double sample = metrics.horizontalAdvance(QStringLiteral("MMM"));
    double baseline = box.top() + pad + metrics.ascent();
    for (std::size_t i = 0; i < m_legend.entries.size(); ++i) {
        // Entries that would start below the box are left out.
        if (baseline > box.bottom()) break;
        // An entry without a matching series gets a sample in colour 0.
        const int color = i < m_series.size() ? m_series[i].color : 0;
        // The middle of the text's height: with ascent 10 and descent 2 the text spans baseline -
        // 10 to baseline + 2, so the sample lies at baseline - 4.
        const double mid = baseline - metrics.ascent() / 2 + metrics.descent() / 2;
        painter.setPen(QPen(QCColor(color), 2));
        painter.drawLine(QPointF(box.left() + pad, mid), QPointF(box.left() + pad + sample, mid));
        painter.setPen(QCColor(0));
        painter.drawText(QPointF(box.left() + 2 * pad + sample, baseline), m_legend.entries[i]);
        baseline += metrics.lineSpacing();
    }
}

void QCGraphWnd::DrawAxisTitles(QPainter& painter, const QCPlotMap& map) const {
    for (const AxisTitle& t : m_axisTitles) {
        const QFontMetricsF metrics(t.font, painter.device());
        const QFontMetricsF labels(m_font, painter.device());
        painter.setFont(t.font);
        painter.setPen(QCColor(t.color));
        const double w = metrics.horizontalAdvance(t.text);
        if (t.side == QCAxis::kTime) {
            // Below the axis's numbers, wherever the axis lies.
            const double axisY = std::max(map.plot.bottom(), m_timeAxis.LinePosition(map));
            // QCAxisLabels puts its numbers two gaps of 0.3 heights below the line, so they end
            // 1.6 heights down, where the title's top starts. The height is that of the window's
            // current font.
            const double y = axisY + labels.height() * 1.6 + metrics.ascent();
            painter.drawText(QPointF(map.plot.center().x() - w / 2, y), t.text);
        } else {
            const double axisX = std::min(map.plot.left(), m_valueAxis.LinePosition(map));
            painter.save();
            // After the turn the text runs upwards, so it starts half its width below the centre:
            // 60 wide around y = 200, it runs from 230 up to 170. Five digits' width is left for
            // the axis's numbers.
            painter.translate(axisX - labels.horizontalAdvance(QStringLiteral("00000")) -
                                  metrics.descent(),
                              map.plot.center().y() + w / 2);
            painter.rotate(-90);
            painter.drawText(QPointF(0, 0), t.text);
            painter.restore();
        }
    }
}

void QCGraphWnd::AddTitle(const std::string& text) {
    m_titles.push_back(Title{QString::fromStdString(text), m_font, m_color});
}

void QCGraphWnd::Invalidate() {
    // Until a page adopts the window there is nothing to repaint, and the call does nothing.
    if (m_page) m_page->InvalidatePage();
}

QCPlotMap QCGraphWnd::PlotMap(const QRectF& window) const {
    QCPlotMap map;
    map.plot = QCPage::PlaceRect(m_plotArea, window);
    // The drawn ranges, not the set ones, so that a damaged range still gives a usable scale.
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
    // A negative number means no fill of its own.
    if (m_plotColor >= 0 && m_plotColor != m_background)
        painter.fillRect(map.plot, QCColor(m_plotColor));
    painter.save();
    // One pixel wider than the plot, so a trace along its edge is not cut; intersecting keeps it
    // inside the window's clip.
    painter.setClipRect(map.plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    for (const auto& plot : m_staticPlots)
        plot->Draw(painter, map);
    for (const Series& s : m_series)
        s.plot->Draw(painter, map);
    DrawData(painter, window, map);
    for (const VerticalLine& l : m_lines) {
        static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
        // An unknown style draws solid, and the test keeps the index inside the table.
        const Qt::PenStyle style = l.style >= 0 && l.style < 3 ? kStyles[l.style] : Qt::SolidLine;
        painter.setPen(QPen(QCColor(l.color), std::max(0, l.width), style));
        painter.drawLine(QPointF(map.X(l.x), map.Y(l.y1)), QPointF(map.X(l.x), map.Y(l.y2)));
    }
    // Axes, numbers and titles reach outside the plot area, so its clip has to end before them.
    painter.restore();
    for (const QCAxis* axis : {&m_timeAxis, &m_valueAxis})
        if (axis->IsVisible()) axis->Draw(painter, map, QCColor(0));
    for (const auto& labels : m_labels)
        labels->Draw(painter, map);
    DrawAxisTitles(painter, map);
    double baseline = map.plot.top();
    // Titles stack upwards from the plot, the last added lowest. With the top at 50, ascent 10 and
    // descent 2, the last has its baseline at 46 and the one before it at 32.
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
    DrawLegend(painter, window);
    for (const Text& t : m_texts) {
        const QFontMetricsF metrics(t.font, painter.device());
        painter.setFont(t.font);
        painter.setPen(QCColor(t.color));
        const QPointF at(window.left() + t.x * window.width(),
                         window.top() + t.y * window.height());
        // Any alignment but kBaseline is taken as top-left.
        double line = t.alignment == kBaseline ? at.y() : at.y() + metrics.ascent();
        for (const QString& part : t.text.split('\n')) {
            if (!part.isEmpty()) painter.drawText(QPointF(at.x(), line), part);
            // Advances for empty parts too, so two line breaks in a row leave a blank line.
            line += metrics.lineSpacing();
        }
    }
    painter.restore();
}

} // namespace rvk::chartkit
