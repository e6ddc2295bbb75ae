/*
 * Pushes and pops Qt's override cursors by object lifetime, with a shared depth that tells the
 * arrow whether an hourglass lies beneath it.
 */
#include "framework/WaitCursor.h"

#include <QApplication>
#include <QCursor>

#include "framework/Application.h"

namespace rvk::framework {

namespace {
int g_depth = 0;

// A pointer is shown only by a program with windows, on its user-interface thread.
bool CanShowCursor() {
    return Application::IsUiThread() && qobject_cast<QApplication*>(QCoreApplication::instance());
}
} // namespace

CWaitCursor::CWaitCursor() {
    if (!CanShowCursor()) return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
    ++g_depth;
}

CWaitCursor::~CWaitCursor() {
    // Pops only what this object pushed, so the two stacks stay level.
    if (!m_shown) return;
    QApplication::restoreOverrideCursor();
    --g_depth;
}

bool CWaitCursor::IsShown() {
    return g_depth > 0;
}

CArrowWhileModal::CArrowWhileModal() {
    // The arrow leaves g_depth alone, so IsShown stays true during the modal box.
    if (g_depth == 0 || !CanShowCursor()) return;
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_pushed = true;
}

CArrowWhileModal::~CArrowWhileModal() {
    if (m_pushed) QApplication::restoreOverrideCursor();
}

} // namespace rvk::framework
