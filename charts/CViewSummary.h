#pragma once
// The "Summary of Results" view of a test document: the report on a white form, repainted
// on HINT_SUMMARY, and printed page by page.
#include <QImage>

#include <cstdint>
#include <vector>

#include "SummaryReport.h"
#include "framework/CViewWidget.h"

class CRVKDoc;

namespace rvk::framework {
class CPrintInfo;
} // namespace rvk::framework

class CViewSummary : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CViewSummary)
public:
    CViewSummary();
    ~CViewSummary() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    void OnDraw(rvk::framework::CDC* dc) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrepareDC(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;

    CRVKDoc* m_pDoc = nullptr;
    // Set once a drawing reached the end of the report; the automatic printing waits for it.
    uint8_t m_bDrawn = 0;
    int m_totalLines = 0;
    // The section the next printed page begins at (0: the top).
    int m_resumeSection = rvk::charts::kTop;
    rvk::framework::CPrintInfo* m_pPrintInfo = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    rvk::charts::SummaryReport Report();
    // Draws the report where nothing is shown, so its length and drawn flag do not wait for
    // the window to be painted.
    void DrawUnseen();

    QImage m_logo;
    // The first section of each printed page, from the job's paging pass.
    std::vector<int> m_pages;
};
