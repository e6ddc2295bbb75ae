/*
 * Builds the Print All page of the header panel and the charts of channels 7 to 13, then posts its
 * printing. It passes false to the base, so its end finishes the whole run.
 */
#include "CAllAnalogChartView.h"

#include "CMainGraph.h"
#include "CMessage.h"
#include "CRVKDoc.h"
#include "PrintAllLink.h"

IMPLEMENT_DYNCREATE(CAllAnalogChartView, CAllChartsView)

CAllAnalogChartView::CAllAnalogChartView() : CAllChartsView(false) {}

void CAllAnalogChartView::BuildPage() {
    rvk::charts::GetPrintAllLink().SaveAnalogAxes();
    CRVKDoc* doc = PageDocument();
    m_pMessage = AddGraph(std::make_unique<CMessage>(this, doc, 1), kPanel);
    // REF, I11, FE on top; I3, BETA, TE below; JITTER bottom left.
    static constexpr int kCells[7][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}, {0, 2}};
    // Slot k holds channel 7 + k.
    for (int k = 0; k < 7; ++k)
        m_pGraphs[k] = AddGraph(std::make_unique<CMainGraph>(this, doc, 7 + k),
                                Cell(kCells[k][0], kCells[k][1]));
    FormatTimeLabels(m_pGraphs);
    PrintSoon();
}
