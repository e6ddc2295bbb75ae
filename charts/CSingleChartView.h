#pragma once
// The single chart of a test document: the channels the operator picks in the selection
// dialog, in one chart over the whole disc. The chart is built once the view has opened with
// a choice, never while the dialog asks; a view whose opening was cancelled builds and stores
// nothing. Closing stores the axes into the first chosen channel's record and the choice into
// the main frame's ChartChannels.
#include <array>

#include "SampleRecord.h"
#include "chartkit/QCPageView.h"

class CRVKDoc;
class CSingleDriveGraph;

class CSingleChartView : public rvk::chartkit::QCPageView {
    DECLARE_DYNCREATE(CSingleChartView)
public:
    CSingleChartView();
    ~CSingleChartView() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void BuildPage() override;

    // The selection dialog of the media mode on the flags: 1 when OK left a channel checked.
    int SelectPlots();
    // "&Chart..." while the view is active: a new choice rebuilds the chart.
    void OnChart();
    void OnDestroy();
    // The document's points again into every series the chart draws.
    void RefreshChart();

    CRVKDoc* ChartDocument() const;

    std::array<int, kChannelCount> m_flags{};
    CSingleDriveGraph* m_pGraph = nullptr;
    // Set once the opening chose a channel: from then on the chart may be built.
    bool m_opened = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_destroyed = false;
};
