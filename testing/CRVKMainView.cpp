/*
 * Makes the view class known to the framework by its runtime class; both virtual methods do
 * nothing here, and MainViewWindow accepts a null view.
 */
#include "CRVKMainView.h"

#include "MainViewLink.h"

using rvk::framework::CViewWidget;
IMPLEMENT_DYNCREATE(CRVKMainView, CViewWidget)

CRVKMainView::CRVKMainView() = default;
CRVKMainView::~CRVKMainView() = default;

void CRVKMainView::EnableControls() {}

void CRVKMainView::SaveGraphAxes(int) {}

rvk::framework::WindowHandle MainViewWindow(CRVKMainView* view) {
    return view ? view->GetSafeHwnd() : rvk::framework::kNoWindow;
}
