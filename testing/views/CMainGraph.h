#pragma once
// A live strip chart of one measurement channel of a test document: the channel's series
// against time (minutes, one point a second) on a CD, against the data read on a DVD, on the
// axes of the channel's chart record in the main frame's settings. The channel (0..13) picks
// the title, the trace colour and the record; a graph made during or after a test shows the
// whole run so far.
#include "chartkit/QCRTGraphWnd.h"

class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
} // namespace rvk::chartkit

namespace rvk::shell {
struct ChartAxes;
} // namespace rvk::shell

class CMainGraph : public rvk::chartkit::QCRTGraphWnd {
public:
    // The page places the window with AddGraph, which builds it.
    CMainGraph(rvk::chartkit::QCPage* page, CRVKDoc* document, int channel);
    ~CMainGraph() override;

    void InitGraph() override;

    // The time axis from 0 to maxMinutes with that tick spacing and small ticks between.
    void ApplyTimeScale(double maxMinutes, double tick, int smallTicks);
    // The axes as they are now into a chart record; its intercepts are left as they are.
    void ReadAxes(rvk::shell::ChartAxes& record) const;

    CRVKDoc* m_pDoc;
    int m_channel;
    // The trace's colour number in the kit's colour table.
    int m_colorNumber;
    // Null until InitGraph.
    rvk::chartkit::QCAxis* m_pTimeAxis = nullptr;
    rvk::chartkit::QCAxis* m_pValueAxis = nullptr;
    rvk::chartkit::QCAxisLabels* m_pTimeLabels = nullptr;
    rvk::chartkit::QCAxisLabels* m_pValueLabels = nullptr;
    rvk::chartkit::QCRTPlot* m_pPlot = nullptr;
};
