#include "framework/WidgetApplication.h"

#include <QApplication>

#include "framework/PrintSystem.h"
#include "framework/QtMessageBoxPresenter.h"
#include "framework/QtPrintDialogPresenter.h"
#include "framework/QtPrintSystem.h"

namespace rvk::framework {

namespace {

QCoreApplication* MakeWidgetApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

QtMessageBoxPresenter g_qtPresenter;
QtPrintDialogPresenter g_qtPrintDialogs;
QtPrintSystem g_qtPrinting;

} // namespace

WidgetApplication::WidgetApplication(int& argc, char** argv)
    : Application(argc, argv, &MakeWidgetApplication) {
    SetToolkitMessageBoxPresenter(&g_qtPresenter);
    SetToolkitPrintDialogPresenter(&g_qtPrintDialogs);
    if (!GetPrintSystem()) SetPrintSystem(&g_qtPrinting);
}

WidgetApplication::~WidgetApplication() {
    SetToolkitMessageBoxPresenter(nullptr);
    SetToolkitPrintDialogPresenter(nullptr);
    if (GetPrintSystem() == &g_qtPrinting) SetPrintSystem(nullptr);
}

} // namespace rvk::framework
