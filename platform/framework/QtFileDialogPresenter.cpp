/*
 * Runs Qt's file dialog modally for one request and returns the chosen path, or nullopt when the
 * user cancels. The name filters are rebuilt so that their patterns match either case, and the
 * suffix, title and preselected name are set only when the request gives them.
 */
#include "framework/QtFileDialogPresenter.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace rvk::framework {

namespace {

// "*.RVK" as a pattern of either case: "*.[rR][vV][kK]".
QString AnyCase(const std::string& pattern) {
    QString out;
    for (const char c : pattern) {
        const QChar ch = QChar::fromLatin1(c);
        if (ch.isLetter())
            out += QStringLiteral("[%1%2]").arg(ch.toLower(), ch.toUpper());
        else
            out += ch;
    }
    return out;
}

} // namespace

std::optional<std::string> QtFileDialogPresenter::Show(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    // Whatever follows " (" in the name is replaced by the either-case pattern: "Songs (*.RVK)"
    // with "*.RVK" becomes "Songs (*.[rR][vV][kK])". A name without " (" is kept whole, since find
    // then gives npos.
    for (const auto& [name, pattern] : request.filters)
        filters << QString::fromStdString(name.substr(0, name.find(" (")) + " (") +
                       AnyCase(pattern) + ")";
    dialog.setNameFilters(filters);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace rvk::framework
