/*
 * Shows the summary report in a window and prints it page by page, leaving layout and paging to
 * SummaryReport. OnDraw serves both: on screen it draws the whole report and records its length,
 * in a print job it draws the current page. A job runs through OnPreparePrinting, OnBeginPrinting,
 * which fills m_pages for the job's own device, then the pages, and OnEndPrinting, which clears
 * the job's state.
 */
#include "CViewSummary.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "CRVKDoc.h"
#include "CommandIds.h"
#include "MainFrameSettings.h"
#include "Resources.h"
#include "ViewCommands.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "framework/CCmdUI.h"
#include "framework/CPainterDC.h"
#include "framework/CPrintInfo.h"
#include "framework/CRecordingDC.h"

namespace fw = rvk::framework;
using rvk::charts::SummaryReport;

IMPLEMENT_DYNCREATE(CViewSummary, CViewWidget)

CViewSummary::CViewSummary() : m_logo(rvk::res::LoadBitmap(rvk::res::IDB_LOGO)) {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

CViewSummary::~CViewSummary() = default;

SummaryReport CViewSummary::Report() {
    // Dereferences m_pDoc, so callers test it for null first. The report is made anew for each use
    // and takes the settings in force at that moment.
    return SummaryReport(*m_pDoc, rvk::views::GetViewContext().FrameSettings(), &m_logo);
}

void CViewSummary::OnInitialUpdate() {
    CViewWidget::OnInitialUpdate();
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    DrawUnseen();
}

void CViewSummary::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    // Updates without the summary bit neither repaint nor measure the report.
    if (!(hint & HINT_SUMMARY)) return;
    update();
    DrawUnseen();
}

void CViewSummary::DrawUnseen() {
    if (!m_pDoc) return;
    // At least 640 by 480, so a window that has no proper size yet still gives a usable layout. As
    // this is no CPainterDC, OnDraw leaves the widget's minimum height alone.
    fw::CRecordingDC dc(false, std::max(width(), 640), std::max(height(), 480), 96);
    OnDraw(&dc);
}

void CViewSummary::paintEvent(QPaintEvent*) {
    if (!m_pDoc) return;
    QPainter painter(this);
    fw::CPainterDC dc(*this, &painter, false);
    OnDraw(&dc);
}

void CViewSummary::OnDraw(fw::CDC* dc) {
    if (!m_pDoc) return;
    SummaryReport report = Report();
    if (!dc->IsPrinting()) {
        // Page 0 draws every section; the result is the y below the last one. With a text height
        // of 16, a y of 1200 counts as 75 lines.
        const int y = report.Draw(*dc, 0, {});
        m_totalLines = y / SummaryReport::TextHeight(*dc);
        m_bDrawn = 1;
        // The scroll size: the whole report.
        if (y > minimumHeight() && dynamic_cast<fw::CPainterDC*>(dc)) setMinimumHeight(y);
        return;
    }
    const int page = m_pPrintInfo ? static_cast<int>(m_pPrintInfo->m_nCurPage) : 1;
    // Covers printing that did not pass through OnBeginPrinting, or found no pages there.
    if (m_pages.empty()) m_pages = report.Paginate(*dc);
    // A negative result means that the page lies past the report's end; the resume state then
    // stays as it was.
    if (report.Draw(*dc, page, m_pages) < 0) return;
    if (static_cast<size_t>(page) < m_pages.size()) {
        // Pages count from 1 and the vector from 0, so index page is the start of the following
        // page: after page 1 it is m_pages[1].
        m_resumeSection = m_pages[page];
    } else {
        m_resumeSection = rvk::charts::kTop;
        m_bDrawn = 1;
    }
}

bool CViewSummary::OnPreparePrinting(fw::CPrintInfo* info) {
    // The dialog offers the pages of paper's paging; the job's own printer settles the count.
    unsigned pages = static_cast<unsigned>(m_totalLines / SummaryReport::kLinesPerPage + 1);
    if (m_pDoc) {
        fw::CRecordingDC paper = fw::CRecordingDC::Paper();
        pages = static_cast<unsigned>(Report().Paginate(paper).size());
    }
    info->SetMaxPage(pages);
    m_pPrintInfo = info;
    const rvk::shell::MainFrameSettings* settings = rvk::views::GetViewContext().FrameSettings();
    // Automatic printing goes ahead directly with the configured page limit, at least 1;
    // OnBeginPrinting still cuts it to the real count.
    if (settings && settings->AutoPrintEnable) {
        info->m_bDirect = true;
        info->SetMaxPage(static_cast<unsigned>(std::max(settings->MaxPages, 1)));
    }
    return DoPreparePrinting(info);
}

void CViewSummary::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    m_resumeSection = rvk::charts::kTop;
    m_pPrintInfo = info;
    m_pages.clear();
    // Paged again on the job's device, because its resolution and text height decide where the
    // pages break.
    if (m_pDoc) m_pages = Report().Paginate(*dc);
    // The job ends with the report: a page count past its end prints nothing more.
    if (info->GetMaxPage() > m_pages.size())
        info->SetMaxPage(static_cast<unsigned>(m_pages.size()));
    CViewWidget::OnBeginPrinting(dc, info);
}

void CViewSummary::OnPrepareDC(fw::CDC*, fw::CPrintInfo* info) {
    // Without a document m_pages is empty, so even page 1 ends the job.
    if (info) info->m_bContinuePrinting = info->m_nCurPage <= m_pages.size();
}

void CViewSummary::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    CViewWidget::OnEndPrinting(dc, info);
    // The print info belongs to the job and must not be used after it; screen drawing does not
    // need it.
    m_pPrintInfo = nullptr;
    m_pages.clear();
}

bool CViewSummary::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    // Copy, Cut and Paste are offered and do nothing here.
    return rvk::views::ViewCommand(
               *this, id, ui, [](unsigned) {}, true) ||
           CViewWidget::OnCmdMsg(id, ui);
}
