#include "framework/WaitCursor.h"

#include <QApplication>
#include <QCursor>

#include "framework/Application.h"

namespace rvk::framework {

namespace {
int g_depth = 0;
}

CWaitCursor::CWaitCursor() {
    if (!Application::IsUiThread()) return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
    ++g_depth;
}

CWaitCursor::~CWaitCursor() {
    if (!m_shown) return;
    QApplication::restoreOverrideCursor();
    --g_depth;
}

bool CWaitCursor::IsShown() {
    return g_depth > 0;
}

CArrowWhileModal::CArrowWhileModal() {
    if (g_depth == 0 || !Application::IsUiThread()) return;
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_pushed = true;
}

CArrowWhileModal::~CArrowWhileModal() {
    if (m_pushed) QApplication::restoreOverrideCursor();
}

} // namespace rvk::framework
