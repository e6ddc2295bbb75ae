#pragma once
// The Print All page of the seven analog charts.
#include "CAllChartsView.h"

class CMainGraph;
class CMessage;

class CAllAnalogChartView : public CAllChartsView {
    DECLARE_DYNCREATE(CAllAnalogChartView)
public:
    CAllAnalogChartView();
    void BuildPage() override;

    CMainGraph* m_pGraphs[7] = {};
    CMessage* m_pMessage = nullptr;
};
