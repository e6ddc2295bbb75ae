#pragma once
// The Print All page of the seven error-rate charts.
#include "CAllChartsView.h"

class CMainGraph;
class CMessage;

class CAllErrorChartView : public CAllChartsView {
    DECLARE_DYNCREATE(CAllErrorChartView)
public:
    CAllErrorChartView();
    void BuildPage() override;

    CMainGraph* m_pGraphs[7] = {};
    CMessage* m_pMessage = nullptr;
};
