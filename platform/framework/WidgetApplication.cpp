/*
 * Runs the framework's application on a QApplication and plugs the Qt presenters, URL opener and
 * print system into the framework's seams. The destructor empties those seams before the base
 * class is torn down.
 */
#include "framework/WidgetApplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "framework/PrintSystem.h"
#include "framework/QtFileDialogPresenter.h"
#include "framework/QtMessageBoxPresenter.h"
#include "framework/QtPrintDialogPresenter.h"
#include "framework/QtPrintSystem.h"
#include "framework/UrlOpener.h"

namespace rvk::framework {

namespace {

// QApplication keeps the reference to argc, so argc and argv must outlive it.
QCoreApplication* MakeWidgetApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

QtMessageBoxPresenter g_qtPresenter;
QtFileDialogPresenter g_qtFileDialogs;
QtPrintDialogPresenter g_qtPrintDialogs;
QtPrintSystem g_qtPrinting;

} // namespace

WidgetApplication::WidgetApplication(int& argc, char** argv)
    : Application(argc, argv, &MakeWidgetApplication) {
    SetToolkitMessageBoxPresenter(&g_qtPresenter);
    SetToolkitFileDialogPresenter(&g_qtFileDialogs);
    SetToolkitUrlOpener([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    });
    SetToolkitPrintDialogPresenter(&g_qtPrintDialogs);
    // A print system installed earlier wins.
    if (!GetPrintSystem()) SetPrintSystem(&g_qtPrinting);
}

WidgetApplication::~WidgetApplication() {
    SetToolkitMessageBoxPresenter(nullptr);
    SetToolkitFileDialogPresenter(nullptr);
    SetToolkitUrlOpener(nullptr);
    SetToolkitPrintDialogPresenter(nullptr);
    // Withdraws only our own print system; one that someone else installed stays.
    if (GetPrintSystem() == &g_qtPrinting) SetPrintSystem(nullptr);
}

} // namespace rvk::framework
