#pragma once
// What the two Print All pages share: a page of seven charts and the header panel, built
// after its initial update (or at its first painting), printed at once as one landscape page,
// then closed. Every way the page ends ends its part of the run, so nothing waits for it.
#include "chartkit/QCPageView.h"

class CRVKDoc;
class CMainGraph;

class CAllChartsView : public rvk::chartkit::QCPageView {
    DECLARE_DYNAMIC(CAllChartsView)
public:
    // The page's cells, row 1 at the top: (column, row) of a 3 × 3 grid.
    static rvk::chartkit::QCRect Cell(int column, int row);
    static constexpr rvk::chartkit::QCRect kPanel{0.34, 0.67, 0.99, 0.99};

    explicit CAllChartsView(bool errorPage);
    ~CAllChartsView() override;

    void OnInitialUpdate() override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    CRVKDoc* PageDocument() const;

protected:
    // Starts the print job after the building returned.
    void PrintSoon();
    // Short time axes (the first chart's below 10 minutes) print their numbers with two
    // decimals, on all seven charts; longer ones the shortest way.
    static void FormatTimeLabels(CMainGraph* const (&graphs)[7]);

private:
    // The page's part of the run is over: the error page hands on when it printed, every
    // other end sets PrintAllDone.
    void EndRun(bool printed);
    void CloseFrameSoon();

    const bool m_errorPage;
    bool m_runEnded = false;
};
