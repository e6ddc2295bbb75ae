#include "framework/WidgetApplication.h"

#include <QApplication>

#include "framework/QtFileDialogPresenter.h"
#include "framework/QtMessageBoxPresenter.h"

namespace rvk::framework {

namespace {

QCoreApplication* MakeWidgetApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

QtMessageBoxPresenter g_qtPresenter;
QtFileDialogPresenter g_qtFileDialogs;

} // namespace

WidgetApplication::WidgetApplication(int& argc, char** argv)
    : Application(argc, argv, &MakeWidgetApplication) {
    SetToolkitMessageBoxPresenter(&g_qtPresenter);
    SetToolkitFileDialogPresenter(&g_qtFileDialogs);
}

WidgetApplication::~WidgetApplication() {
    SetToolkitMessageBoxPresenter(nullptr);
    SetToolkitFileDialogPresenter(nullptr);
}

} // namespace rvk::framework
