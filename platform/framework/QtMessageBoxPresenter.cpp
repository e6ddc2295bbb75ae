/*
 * Shows a message box described by MB_ flags and returns the matching ID answer. The type word is
 * split by masks into an icon and a table of buttons with their answers; Show builds the box from
 * that table and looks the clicked button up in the same table, so the two cannot drift apart.
 */
#include "framework/QtMessageBoxPresenter.h"
#include "framework/WaitCursor.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace rvk::framework {

namespace {

QMessageBox::Icon IconOf(uint32_t type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The buttons of the type, in their order, with the answer each gives.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(uint32_t type) {
    // An unlisted type falls to the default and gets a lone OK button, so the table is never
    // empty.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

} // namespace

int QtMessageBoxPresenter::Show(const MessageBoxRequest& request) {
    CArrowWhileModal arrow;
    QMessageBox box(IconOf(request.type), QString::fromUtf8(request.caption.c_str()),
                    QString::fromUtf8(request.text.c_str()), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const auto buttons = ButtonsOf(request.type);
    for (const auto& [button, id] : buttons)
        box.addButton(button);
    const int defaultId = DefaultButton(request.type);
    // The default is given as an answer, so the table is searched for the button that carries it;
    // if none does, no default is set here.
    for (const auto& [button, id] : buttons)
        if (id == defaultId) box.setDefaultButton(button);
    box.setWindowModality(Qt::ApplicationModal);
    // Set before exec() because changing window flags hides a window that is already shown.
    if (request.type & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : buttons)
        if (clicked != nullptr && clicked == box.button(button)) return id;
    // Closed without a button: the cancelling answer where there is one, as with Escape.
    for (const auto& [button, id] : buttons)
        if (id == IDCANCEL) return id;
    // Reached only without a Cancel button: a lone OK answers IDOK, while a Yes/No box closed with
    // no button clicked answers its default, such as IDYES when Yes is the default.
    return buttons.size() == 1 ? buttons.front().second : defaultId;
}

} // namespace rvk::framework
