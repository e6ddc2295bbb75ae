#include "framework/WidgetApplication.h"

#include <QApplication>

#include "framework/QtMessageBoxPresenter.h"

namespace rvk::framework {

namespace {

QCoreApplication* MakeWidgetApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

QtMessageBoxPresenter g_qtPresenter;

} // namespace

WidgetApplication::WidgetApplication(int& argc, char** argv)
    : Application(argc, argv, &MakeWidgetApplication) {
    SetToolkitMessageBoxPresenter(&g_qtPresenter);
}

WidgetApplication::~WidgetApplication() {
    SetToolkitMessageBoxPresenter(nullptr);
}

} // namespace rvk::framework
