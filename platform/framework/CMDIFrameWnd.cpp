#include "framework/CMDIFrameWnd.h"
#include "framework/ShowCommand.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "framework/CMDIChildWnd.h"

namespace rvk::framework {

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

namespace {
CMDIFrameWnd* g_mainFrame = nullptr;
}

CMDIFrameWnd::CMDIFrameWnd() : m_mdiArea(new QMdiArea(this)) {
    setCentralWidget(m_mdiArea);
    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    if (!g_mainFrame) g_mainFrame = this;
}

CMDIFrameWnd::~CMDIFrameWnd() {
    // Children go while this frame is still whole: they unregister here and their views
    // may close documents that ask for frames.
    while (!m_children.empty())
        m_children.back()->DestroyWindow();
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

CMDIFrameWnd* CMDIFrameWnd::GetMainFrame() {
    return g_mainFrame;
}

bool CMDIFrameWnd::LoadFrame(CFrameWnd*, CCreateContext* context) {
    return OnCreateClient(context);
}

void CMDIFrameWnd::DestroyWindow() {
    delete this;
}

void CMDIFrameWnd::ActivateFrame(int nCmdShow) {
    if (!ShowWithCommand(*this, nCmdShow)) return;
    raise();
    activateWindow();
}

void CMDIFrameWnd::SetWindowText(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

std::string CMDIFrameWnd::GetWindowText() const {
    return windowTitle().toStdString();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    return m_pActiveChild;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    if (child && ChildOf(child)) m_mdiArea->setActiveSubWindow(child);
}

CView* CMDIFrameWnd::GetActiveView() const {
    return m_pActiveChild ? m_pActiveChild->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
    return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
}

bool CMDIFrameWnd::AttachView(CView*) {
    return false;
}

void CMDIFrameWnd::AddChild(CMDIChildWnd* child) {
    m_children.push_back(child);
    m_mdiArea->addSubWindow(child);
}

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child) {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
    if (m_pActiveChild == child) {
        m_pActiveChild = nullptr;
        // The area activates the next child itself once this one is gone.
    }
}

CMDIChildWnd* CMDIFrameWnd::ChildOf(QMdiSubWindow* window) const {
    // Only frames still registered count: the area reports windows that are being destroyed.
    for (CMDIChildWnd* child : m_children)
        if (static_cast<QMdiSubWindow*>(child) == window) return child;
    return nullptr;
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window) {
    CMDIChildWnd* activated = ChildOf(window);
    if (activated == m_pActiveChild) return;
    CMDIChildWnd* deactivated = m_pActiveChild;
    m_pActiveChild = activated;
    if (deactivated) deactivated->OnMDIActivate(false, activated, deactivated);
    if (activated) activated->OnMDIActivate(true, activated, deactivated);
}

} // namespace rvk::framework
