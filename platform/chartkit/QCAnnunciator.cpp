/*
 * Paints a grid of cells from a result object, with a name and a value in each. Draw works through
 * the items in order, taking the rectangle from CellRect, the fill from CellColor and the text
 * from ValueText, so alarms and values are read anew at each drawing. Per-item maps override the
 * label place, value place or value text; an item without an entry gets the default.
 */
#include "chartkit/QCAnnunciator.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

#include "chartkit/QCColorTable.h"
#include "chartkit/QCPage.h"
#include "chartkit/QCResultData.h"

namespace rvk::chartkit {

namespace {
// Limits rows and columns separately, so their product in Draw is at most 1,000,000 and fits an
// int.
constexpr int kMaxCells = 1000;

void DrawCentred(QPainter& painter, const QRectF& place, const QString& text, bool clip) {
    painter.drawText(place, Qt::AlignCenter | (clip ? 0 : Qt::TextDontClip), text);
}
} // namespace

// The results are held by reference and must outlive this object. Negative rows or columns become
// 0, which draws nothing.
QCAnnunciator::QCAnnunciator(const QCResultData& results, int rows, int columns,
                             std::vector<int> cellColors, std::vector<int> textColors,
                             int frameColor, QFont font, int decimals)
    : m_results(results), m_rows(std::clamp(rows, 0, kMaxCells)),
      m_columns(std::clamp(columns, 0, kMaxCells)), m_cellColors(std::move(cellColors)),
      m_textColors(std::move(textColors)), m_frameColor(frameColor), m_font(std::move(font)),
      m_decimals(std::clamp(decimals, 0, 6)) {}

int QCAnnunciator::At(const std::vector<int>& colors, std::size_t item) {
    return item < colors.size() ? colors[item] : 0;
}

std::optional<QCRect> QCAnnunciator::LabelGeometry(std::size_t item) const {
    const auto it = m_labelPlace.find(item);
    if (it == m_labelPlace.end()) return std::nullopt;
    return it->second;
}

int QCAnnunciator::CellColor(std::size_t item) const {
    // The alarm is asked for first, so it wins over the cell's own colour.
    if (m_results.IsHighAlarm(item) || m_results.IsLowAlarm(item)) return kAlarmColor;
    return At(m_cellColors, item);
}

QString QCAnnunciator::ValueText(std::size_t item) const {
    // A set text is shown even when the number behind it is not finite.
    if (auto it = m_valueText.find(item); it != m_valueText.end()) return it->second;
    const float value = m_results.GetItemValue(item);
    if (!std::isfinite(value)) return QStringLiteral("-");
    return QString::number(value, 'f', m_decimals);
}

QRectF QCAnnunciator::CellRect(std::size_t item, const QRectF& window) const {
    if (m_rows <= 0 || m_columns <= 0) return {};
    const std::size_t columns = static_cast<std::size_t>(m_columns);
    // Items fill row after row: with 3 columns, item 7 is in row 2, column 1, both counted from 0.
    const std::size_t row = item / columns;
    if (row >= static_cast<std::size_t>(m_rows)) return {};
    const double w = window.width() / m_columns;
    const double h = window.height() / m_rows;
    return QRectF(window.left() + static_cast<double>(item % columns) * w,
                  window.top() + static_cast<double>(row) * h, w, h);
}

void QCAnnunciator::Draw(QPainter& painter, const QRectF& window) const {
    if (m_rows <= 0 || m_columns <= 0) return;
    // Items beyond the grid are not drawn, and cells beyond the last item stay unpainted.
    const std::size_t cells =
        std::min(m_results.GetItemCount(), static_cast<std::size_t>(m_rows * m_columns));
    painter.setFont(m_font);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    const QPen frame(QCColor(m_frameColor), 0);
    for (std::size_t item = 0; item < cells; ++item) {
        const QRectF cell = CellRect(item, window);
        painter.fillRect(cell, QCColor(CellColor(item)));
        painter.setPen(frame);
        painter.drawRect(cell);
        painter.setPen(QCColor(At(m_textColors, item)));
        const QRectF upper(cell.left(), cell.top(), cell.width(), cell.height() / 2);
        const QRectF lower(cell.left(), cell.center().y(), cell.width(), cell.height() / 2);
        auto label = m_labelPlace.find(item);
        // An own place is a fraction of the whole window, not of the cell, so it can lie outside
        // the cell.
        const QRectF labelAt =
            label == m_labelPlace.end() ? upper : QCPage::PlaceRect(label->second, window);
        auto value = m_valuePlace.find(item);
        const QRectF valueAt =
            value == m_valuePlace.end() ? lower : QCPage::PlaceRect(value->second, window);
        // isNull holds only when width and height are both zero.
        if (!labelAt.size().isNull())
            DrawCentred(painter, labelAt, QString::fromStdString(m_results.GetItemName(item)),
                        true);
        if (!valueAt.size().isNull()) DrawCentred(painter, valueAt, ValueText(item), false);
    }
    painter.setPen(frame);
    // Drawn last, over the cells; one unit is taken off because drawRect's outline reaches past
    // the right and bottom edges.
    painter.drawRect(window.adjusted(0, 0, -1, -1));
}

} // namespace rvk::chartkit
