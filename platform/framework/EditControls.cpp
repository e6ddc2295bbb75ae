/*
 * Converts dialog-unit tab stops to the text layout's distances and passes Copy, Cut and Paste to
 * the focused control. The command goes to the first kind of control that matches: line edit,
 * multi-line edit, then a list at or above the focused widget.
 */
#include "framework/EditControls.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>

#include "framework/CListCtrl.h"

namespace rvk::framework {

void SetEditTabStops(QPlainTextEdit* edit, const std::vector<int>& dialogUnits) {
    // Measured from the font at the time of the call, so a later font change needs another call.
    // With an average width of 6, a stop at 32 units lands at 32 * 6 / 4 = 48.
    const double average = QFontMetricsF(edit->font()).averageCharWidth();
    QList<QTextOption::Tab> tabs;
    for (int units : dialogUnits)
        tabs.append(QTextOption::Tab(units * average / 4.0, QTextOption::LeftTab));
    QTextOption option = edit->document()->defaultTextOption();
    option.setTabs(tabs);
    edit->document()->setDefaultTextOption(option);
}

bool EditCommandToFocus(EditCommand command, QWidget* within) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (within && focus != within && !within->isAncestorOf(focus))) return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        command == EditCommand::Copy  ? line->copy()
        : command == EditCommand::Cut ? line->cut()
                                      : line->paste();
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        command == EditCommand::Copy  ? text->copy()
        : command == EditCommand::Cut ? text->cut()
                                      : text->paste();
        return true;
    }
    // The list's viewport may hold the focus.
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (auto* list = dynamic_cast<CListCtrl*>(w)) {
            // Cut and Paste change nothing in a list but still count as handled.
            if (command == EditCommand::Copy) list->Copy();
            return true;
        }
    return false;
}

} // namespace rvk::framework
