#pragma once
// An annunciator table over a result object: a grid of rows x columns cells filling its
// window, one cell per item in item order, row after row. Each cell shows the item's name
// (the label) over its value, in the cell's colour with its text colour; an item in alarm
// (the result object's high or low alarm) is filled with the alarm colour instead. A value
// text set for an item replaces its number. An item may be given its own label and value
// places in fractions of the window; a place of zero size hides that text. A label is clipped
// to its place; a value's text may reach past its place.
#include <QColor>
#include <QFont>
#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "chartkit/QCRect.h"

class QPainter;
class QRectF;

namespace rvk::chartkit {

class QCResultData;

class QCAnnunciator {
public:
    // Colours are colour numbers, one per cell in item order; a missing one is colour 0.
    // `decimals` is the number of decimals of the values shown.
    QCAnnunciator(const QCResultData& results, int rows, int columns, std::vector<int> cellColors,
                  std::vector<int> textColors, int frameColor, QFont font, int decimals);

    const QCResultData& GetResults() const { return m_results; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }

    void SetLabelGeometry(std::size_t item, const QCRect& place) { m_labelPlace[item] = place; }
    // The label's own place, none while it has its cell's upper half.
    std::optional<QCRect> LabelGeometry(std::size_t item) const;
    void ResetLabelGeometry(std::size_t item) { m_labelPlace.erase(item); }
    void SetValueGeometry(std::size_t item, const QCRect& place) { m_valuePlace[item] = place; }
    void SetValueText(std::size_t item, QString text) { m_valueText[item] = std::move(text); }
    void ClearValueText(std::size_t item) { m_valueText.erase(item); }

    // The colour number a cell is filled with now: the alarm colour while its item is in
    // alarm, else its own.
    int CellColor(std::size_t item) const;
    // The text shown for an item's value.
    QString ValueText(std::size_t item) const;
    // The cell of an item in a window drawn at `window`; empty past the grid.
    QRectF CellRect(std::size_t item, const QRectF& window) const;

    void Draw(QPainter& painter, const QRectF& window) const;

private:
    static int At(const std::vector<int>& colors, std::size_t item);

    const QCResultData& m_results;
    int m_rows;
    int m_columns;
    std::vector<int> m_cellColors;
    std::vector<int> m_textColors;
    int m_frameColor;
    QFont m_font;
    int m_decimals;
    std::map<std::size_t, QCRect> m_labelPlace;
    std::map<std::size_t, QCRect> m_valuePlace;
    std::map<std::size_t, QString> m_valueText;
};

} // namespace rvk::chartkit
