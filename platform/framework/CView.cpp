#include "framework/CView.h"

#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"
#include "framework/PrintJob.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CView, CObject)

CView::~CView() {
    PrintJobViewDestroyed(this);
    if (m_pFrame && m_pFrame->m_pViewActive == this) m_pFrame->m_pViewActive = nullptr;
    // Last: the document may close and delete itself when this was its last view.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView*, uintptr_t, void*) {
    Invalidate();
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

bool CView::OnCmdMsg(unsigned, CCmdUI*) {
    return false;
}

intptr_t CView::OnMessage(uint32_t, uintptr_t, intptr_t) {
    return 0;
}

} // namespace rvk::framework
