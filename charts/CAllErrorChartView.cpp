/*
 * Builds the Print All page of the header panel and the charts of channels 0 to 6, then posts its
 * printing. It passes true to the base, so a printed page hands the run on.
 */
#include "CAllErrorChartView.h"

#include "CMainGraph.h"
#include "CMessage.h"
#include "CRVKDoc.h"
#include "MediaMode.h"
#include "PrintAllLink.h"

IMPLEMENT_DYNCREATE(CAllErrorChartView, CAllChartsView)

CAllErrorChartView::CAllErrorChartView() : CAllChartsView(true) {}

void CAllErrorChartView::BuildPage() {
    rvk::charts::GetPrintAllLink().SaveMainAxes();
    CRVKDoc* doc = PageDocument();
    m_pMessage = AddGraph(std::make_unique<CMessage>(this, doc, 0), kPanel);
    // CD: E11, E21, E31 on top, E12, E22, E32 below, BLER bottom left; DVD: in channel order.
    static constexpr int kCdCells[7][2] = {{0, 2}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    static constexpr int kDvdCells[7][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}};
    // Channel 0 goes to cell (0, 2) on a CD and to (0, 0) otherwise.
    const auto& cells = MediaMode == kMediaCd ? kCdCells : kDvdCells;
    for (int channel = 0; channel < 7; ++channel)
        m_pGraphs[channel] = AddGraph(std::make_unique<CMainGraph>(this, doc, channel),
                                      Cell(cells[channel][0], cells[channel][1]));
    // On a CD the time labels keep the format they were made with.
    if (MediaMode != kMediaCd) FormatTimeLabels(m_pGraphs);
    PrintSoon();
}
