/*
 * Ties views to a frame, tracks the active one and prepares a new frame for its first display.
 * CreateView makes a view from the context's class, claims it with AdoptView, has the derived
 * class place it through AttachView and then hands it to the document. InitialUpdateFrame runs the
 * first updates and the title. One file-wide pointer holds the main frame.
 */
#include "framework/CFrameWnd.h"

#include <vector>

#include "framework/CDocument.h"
#include "framework/CView.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CFrameWnd, CObject)

namespace {
CFrameWnd* g_mainFrame = nullptr;
}

CFrameWnd* CFrameWnd::GetMainFrame() {
    return g_mainFrame;
}

void CFrameWnd::SetMainFrame(CFrameWnd* frame) {
    g_mainFrame = frame;
}

CFrameWnd::~CFrameWnd() = default;

void CFrameWnd::SetActiveView(CView* view) {
    // A view that belongs to another frame clears the active view, the same as null does.
    m_pViewActive = view && view->m_pFrame == this ? view : nullptr;
}

CDocument* CFrameWnd::GetActiveDocument() const {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, bool visible) {
    // Gathered first, so that the document's view list is not being walked while OnInitialUpdate
    // runs.
    std::vector<CView*> views;
    if (document) {
        POSITION pos = document->GetFirstViewPosition();
        while (pos)
            if (CView* view = document->GetNextView(pos); view->GetParentFrame() == this)
                views.push_back(view);
    } else if (m_pViewActive) {
        views.push_back(m_pViewActive);
    }
    if (!GetActiveView() && !views.empty()) SetActiveView(views.front());
    for (CView* view : views)
        view->OnInitialUpdate();
    if (document) document->UpdateFrameCounts();
    OnUpdateFrameTitle(true);
    if (visible) ActivateFrame(-1);
}

void CFrameWnd::OnUpdateFrameTitle(bool addToTitle) {
    CDocument* document = GetActiveDocument();
    if (!addToTitle || !document) return;
    std::string title = document->GetTitle();
    // A document titled Plan gives "Plan:2" when m_nWindow is 2 and plain "Plan" when it is 0.
    if (m_nWindow > 0) title += ":" + std::to_string(m_nWindow);
    SetWindowText(title);
}

intptr_t CFrameWnd::OnMessage(uint32_t, uintptr_t, intptr_t) {
    return 0;
}

bool CFrameWnd::OnCreateClient(CCreateContext* context) {
    if (!context || !context->m_pNewViewClass) return true;
    return CreateView(context) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    CView* view = dynamic_cast<CView*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    // The frame is set before AttachView and AddView, so both get a view that already knows its
    // parent.
    AdoptView(view);
    // Until AttachView succeeds the view has no other owner, so it is deleted here and the
    // document never hears of it.
    if (!AttachView(view)) {
        delete view;
        return nullptr;
    }
    if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(view);
    return view;
}

void CFrameWnd::AdoptView(CView* view) {
    if (view) view->m_pFrame = this;
}

} // namespace rvk::framework
