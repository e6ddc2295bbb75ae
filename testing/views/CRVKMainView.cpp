#include "CRVKMainView.h"

#include "CRVKDoc.h"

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
