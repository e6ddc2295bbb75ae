#pragma once
// A list control in report mode: columns with headers and pixel widths, rows of texts, several
// rows selectable. Copy (the window copy message, Ctrl+C) puts the selected rows on the
// clipboard, one tab-separated line each.
#include <QTreeWidget>

#include <string>

namespace rvk::framework {

class CListCtrl : public QTreeWidget {
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    int InsertColumn(int column, const std::string& heading, int width);
    // A new row at index row (its first column's text); returns its index.
    int InsertItem(int row, const std::string& text);
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    int GetItemCount() const { return topLevelItemCount(); }
    void DeleteAllItems() { clear(); }
    // The selected rows as the clipboard gets them.
    std::string SelectedText() const;
    // The window copy message.
    void Copy();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace rvk::framework
