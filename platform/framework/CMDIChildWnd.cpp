/*
 * Takes a child frame from joining the main frame to its destruction. LoadFrame registers it there
 * and creates the view. The close box goes from closeEvent through a zero timer to RequestClose
 * and then OnClose, which ends either the document or just this frame. Destruction removes the
 * views first and then unregisters the frame.
 */
#include "framework/CMDIChildWnd.h"
#include "framework/ShowCommand.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include "framework/CDocument.h"
#include "framework/CMDIFrameWnd.h"
#include "framework/CView.h"
#include "framework/CloseGuard.h"

namespace rvk::framework {

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

CMDIChildWnd::CMDIChildWnd() {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMDIChildWnd::~CMDIChildWnd() {
    DestroyViews();
    if (m_pMDIFrame) m_pMDIFrame->RemoveChild(this);
}

bool CMDIChildWnd::LoadFrame(CFrameWnd* parent, CCreateContext* context) {
    auto* mdiFrame = dynamic_cast<CMDIFrameWnd*>(parent);
    // A frame joins one main frame once; a second LoadFrame fails.
    if (!mdiFrame || m_pMDIFrame) return false;
    m_pMDIFrame = mdiFrame;
    mdiFrame->AddChild(this);
    return OnCreateClient(context);
}

void CMDIChildWnd::DestroyViews() {
    // Views go first, while the frame is whole: the last view of a document closes it.
    if (QWidget* view = widget()) delete view;
}

void CMDIChildWnd::DestroyWindow() {
    // Done before the delete, while a derived class is still whole; the destructor repeats it for
    // frames deleted by other means.
    DestroyViews();
    delete this;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    // Read by CMDIFrameWnd::showEvent, which maximises the child again.
    m_bShownMaximized = nCmdShow == SW_SHOWMAXIMIZED;
    if (!ShowWithCommand(*this, nCmdShow)) return;
    MDIActivate();
}

void CMDIChildWnd::SetWindowText(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

std::string CMDIChildWnd::GetWindowText() const {
    return windowTitle().toStdString();
}

void CMDIChildWnd::MDIActivate() {
    if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::OnMDIActivate(bool, CMDIChildWnd*, CMDIChildWnd*) {}

void CMDIChildWnd::RequestClose() {
    // The frame may be destroyed while the close is waiting; the pointer is then null and nothing
    // runs.
    QPointer<CMDIChildWnd> self(this);
    CloseGuard::CloseWhenFree([self] {
        if (self) self->OnClose();
    });
}

void CMDIChildWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    if (document) {
        // With one view here and one in another frame this turns false, and only this frame is
        // destroyed.
        bool onlyHere = true;
        POSITION pos = document->GetFirstViewPosition();
        while (pos)
            if (document->GetNextView(pos)->GetParentFrame() != this) onlyHere = false;
        if (onlyHere) {
            // Closing the document may destroy this frame, so no member is used afterwards.
            document->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    QTimer::singleShot(0, this, [this] { RequestClose(); });
}

bool CMDIChildWnd::AttachView(CView* view) {
    auto* window = dynamic_cast<QWidget*>(view);
    if (!window) return false;
    setWidget(window);
    return true;
}

} // namespace rvk::framework
