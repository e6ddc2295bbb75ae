#include "CRVKMainView.h"

#include "CRVKDoc.h"
#include "MainViewLink.h"

using rvk::framework::CViewWidget;
IMPLEMENT_DYNCREATE(CRVKMainView, CViewWidget)

CRVKMainView::CRVKMainView() = default;
CRVKMainView::~CRVKMainView() = default;

void CRVKMainView::EnableControls() {}

void CRVKMainView::SaveGraphAxes(int) {}

void CRVKMainView::StartTest() {}

void CRVKMainView::SetStartSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StartAt = sector;
}

void CRVKMainView::SetStopSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StopAt = sector;
}

rvk::framework::WindowHandle MainViewWindow(CRVKMainView* view) {
    return view ? view->GetSafeHwnd() : rvk::framework::kNoWindow;
}
