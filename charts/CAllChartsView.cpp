/*
 * Takes a Print All page from its first update to its closing by way of the message queue. The
 * initial update posts the build message, the derived page's BuildPage posts the print message
 * through PrintSoon, and the print overrides set landscape, draw the page, restore the orientation
 * and close the frame. A refused job, a finished one and the destructor all meet in EndRun, which
 * acts on the first call only.
 */
#include "CAllChartsView.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "CMainGraph.h"
#include "CRVKDoc.h"
#include "MainFrameSettings.h"
#include "PrintAllLink.h"
#include "ViewContext.h"
#include "chartkit/QCAxis.h"
#include "chartkit/QCAxisLabels.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CPainterDC.h"
#include "framework/CPrintInfo.h"
#include "framework/Messages.h"

namespace fw = rvk::framework;
using rvk::charts::GetPrintAllLink;

namespace {

// Posted to the page itself: build it and print.
constexpr uint32_t WM_BUILD_AND_PRINT = fw::WM_USER + 0x300;
// Posted to the page itself: print the page that was built.
constexpr uint32_t WM_PRINT_PAGE = fw::WM_USER + 0x301;

} // namespace

IMPLEMENT_DYNAMIC(CAllChartsView, QCPageView)

CAllChartsView::CAllChartsView(bool errorPage) : m_errorPage(errorPage) {
    SetPageColor(15);
}

CAllChartsView::~CAllChartsView() {
    // Closed before it printed: the run is over all the same.
    EndRun(false);
}

// Column and row must be 0 to 2. Cell(2, 0) is {0.67, 0.01, 0.99, 0.32}, in fractions of the page;
// kPanel covers cells (1, 2) and (2, 2), which leaves seven for the charts.
rvk::chartkit::QCRect CAllChartsView::Cell(int column, int row) {
    static constexpr double from[3] = {0.01, 0.34, 0.67};
    static constexpr double to[3] = {0.32, 0.65, 0.99};
    return {from[column], from[row], to[column], to[row]};
}

CRVKDoc* CAllChartsView::PageDocument() const {
    return dynamic_cast<CRVKDoc*>(GetDocument());
}

void CAllChartsView::OnInitialUpdate() {
    QCPageView::OnInitialUpdate();
    if (m_errorPage) GetPrintAllLink().SetPrintAllDone(false);
    // Built and printed from the queue, so nothing waits for a window to be painted.
    fw::PostMessage(GetSafeHwnd(), WM_BUILD_AND_PRINT);
}

intptr_t CAllChartsView::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == WM_BUILD_AND_PRINT) {
        EnsureBuilt();
        return 0;
    }
    if (msg == WM_PRINT_PAGE) {
        OnFilePrint();
        return 0;
    }
    return QCPageView::OnMessage(msg, wParam, lParam);
}

// The first chart decides for all seven: a maximum of 9.5 gives format 1, 10.0 gives 0. Without
// its time axis the labels stay as they are.
void CAllChartsView::FormatTimeLabels(CMainGraph* const (&graphs)[7]) {
    if (!graphs[0] || !graphs[0]->m_pTimeAxis) return;
    const int format = graphs[0]->m_pTimeAxis->GetMax() < 10.0 ? 1 : 0;
    for (CMainGraph* graph : graphs)
        if (graph && graph->m_pTimeLabels) graph->m_pTimeLabels->SetFormat(format);
}

void CAllChartsView::PrintSoon() {
    fw::PostMessage(GetSafeHwnd(), WM_PRINT_PAGE);
}

// m_bDirect is set only around DoPreparePrinting, and missing settings count as not direct. A job
// that is not direct also needs the page to be built by then. On refusal the same cleanup as in
// OnEndPrinting is done here, with the run ended as not printed.
bool CAllChartsView::OnPreparePrinting(fw::CPrintInfo* info) {
    GetPrintAllLink().SetLandscape();
    info->SetMaxPage(1);
    const rvk::shell::MainFrameSettings* settings = rvk::views::GetViewContext().FrameSettings();
    const bool direct = settings && settings->AutoPrintAllCharts;
    info->m_bDirect = direct;
    bool ok = DoPreparePrinting(info);
    info->m_bDirect = false;
    if (ok && !direct && !IsBuilt()) ok = false;
    if (!ok) {
        GetPrintAllLink().RestoreOrientation();
        CloseFrameSoon();
        EndRun(false);
    }
    return ok;
}

void CAllChartsView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    auto* painterDc = dynamic_cast<fw::CPainterDC*>(dc);
    if (!painterDc || !painterDc->Painter()) return;
    const fw::CRect& r = info->m_rectDraw;
    Draw(*painterDc->Painter(), QRectF(r.left, r.top, r.Width(), r.Height()));
}

void CAllChartsView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    GetPrintAllLink().RestoreOrientation();
    QCPageView::OnEndPrinting(dc, info);
    CloseFrameSoon();
    EndRun(true);
}

// After OnEndPrinting has passed true, the destructor's call with false finds m_runEnded set and
// changes nothing.
void CAllChartsView::EndRun(bool printed) {
    if (m_runEnded) return;
    m_runEnded = true;
    if (m_errorPage && printed)
        GetPrintAllLink().PostPrintAllDone();
    else
        GetPrintAllLink().SetPrintAllDone(true);
}

// The guard turns null if the frame is destroyed before the timer fires, so a page already closed
// is not closed again.
void CAllChartsView::CloseFrameSoon() {
    auto* frame = dynamic_cast<fw::CMDIChildWnd*>(GetParentFrame());
    if (!frame) return;
    QPointer<fw::CMDIChildWnd> guard(frame);
    // After the job has returned: the frame closes and takes the page with it.
    QTimer::singleShot(0, frame, [guard] {
        if (guard) guard->RequestClose();
    });
}
