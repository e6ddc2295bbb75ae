/*
 * Builds a flat multi-column list on a QTreeWidget whose rows are top-level items. Insert
 * positions are clamped into range, while SetItemText refuses bad ones and GetItemText answers
 * them with an empty string. Copy takes its text from SelectedText and is reached from the
 * keyboard through keyPressEvent.
 */
#include "framework/CListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

namespace rvk::framework {

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // QTreeWidget starts with one column; without this the first InsertColumn would add a second.
    setColumnCount(0);
    header()->setStretchLastSection(false);
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int width) {
    QStringList labels;
    for (int c = 0; c < columnCount(); ++c)
        labels << headerItem()->text(c);
    // With two columns, 7 becomes 2 (append) and -1 becomes 0.
    column = std::clamp(column, 0, int(labels.size()));
    labels.insert(column, QString::fromStdString(heading));
    setColumnCount(int(labels.size()));
    setHeaderLabels(labels);
    setColumnWidth(column, width);
    return column;
}

int CListCtrl::InsertItem(int row, const std::string& text) {
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(text));
    // The tree owns the item from here on.
    insertTopLevelItem(row, item);
    return row;
}

bool CListCtrl::SetItemText(int row, int column, const std::string& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount()) return false;
    item->setText(column, QString::fromStdString(text));
    return true;
}

std::string CListCtrl::GetItemText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column).toStdString() : std::string();
}

std::string CListCtrl::SelectedText() const {
    std::string text;
    // Goes by row order, not by the order of selection; a row holding a and b gives "a\tb\r\n".
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (!item->isSelected()) continue;
        for (int c = 0; c < columnCount(); ++c)
            text += (c ? "\t" : "") + item->text(c).toStdString();
        text += "\r\n";
    }
    return text;
}

void CListCtrl::Copy() {
    const std::string text = SelectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.empty()) QApplication::clipboard()->setText(QString::fromStdString(text));
}

void CListCtrl::keyPressEvent(QKeyEvent* event) {
    // Returning here keeps the base class from putting its own copy of the current cell on the
    // clipboard.
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace rvk::framework
