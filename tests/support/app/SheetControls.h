#pragma once
// Operating a dialog's controls by name as the operator would: the signals the pages listen to
// are the ones a click, a choice or typing sends.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>

namespace rvk::test {

inline void Click(QDialog& d, const char* name) {
    d.findChild<QAbstractButton*>(name)->click();
}
inline void Choose(QDialog& d, const char* list, int index) {
    auto* box = d.findChild<QComboBox*>(list);
    box->setCurrentIndex(index);
    emit box->activated(index);
}
inline void Type(QDialog& d, const char* edit, const char* text) {
    auto* field = d.findChild<QLineEdit*>(edit);
    field->setText(text);
    emit field->textEdited(text);
}
inline void ShowTab(QDialog& d, int index) {
    d.findChild<QTabWidget*>()->setCurrentIndex(index);
}
// The page of that title, wherever the sheet has it.
inline void ShowTab(QDialog& d, const QString& title) {
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
}

} // namespace rvk::test
