#include "CAnalogView.h"

#include "CAnalogAnnun.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MainFrameSettings.h"
#include "MainViewForm.h"
#include "TestEndReceiver.h"
#include "ViewContext.h"
#include "chartkit/QCRTPlot.h"
#include "chartkit/QCResultData.h"

namespace views = rvk::views;
using rvk::chartkit::QCRect;

IMPLEMENT_DYNCREATE(CAnalogView, CRVKMainView)

namespace {

// The first analog channel: graph k shows channel 7 + k (REF, I11, I3, BETA, Focus, Tracking,
// JITTER).
constexpr int kFirstAnalogChannel = 7;

// The page fractions of the analog graphs by graph, and of the annunciator.
constexpr QCRect kAnalogGraphPlaces[7] = {
    {0.01, 0.51, 0.25, 0.74}, {0.26, 0.51, 0.50, 0.74}, {0.01, 0.76, 0.25, 0.99},
    {0.26, 0.76, 0.50, 0.99}, {0.51, 0.51, 0.75, 0.74}, {0.51, 0.76, 0.75, 0.99},
    {0.76, 0.76, 0.99, 0.99},
};
constexpr QCRect kAnalogAnnunciatorPlace{0.0, 0.07, 0.75, 0.49};

} // namespace

CAnalogView::CAnalogView() : CRVKMainView(227) {
    views::GetViewContext().SetAnalogView(this);
}

CAnalogView::~CAnalogView() {
    views::ViewContext& frame = views::GetViewContext();
    if (frame.AnalogView() == this) frame.SetAnalogView(nullptr);
    if (m_pDoc && m_pDoc->EndReceiver && m_pDoc->EndReceiver->TestDoneView() == GetSafeHwnd())
        m_pDoc->EndReceiver->SetTestDoneView(
            rvk::MainViewWindow(rvk::GetDocumentContext().MainTestView()));
    for (CMainGraph*& graph : m_pGraphs)
        graph = nullptr;
    m_pAnalogAnnun = nullptr;
}

void CAnalogView::BuildPage() {
    SetGraphBackground(15);
    if (!m_pDoc) m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    for (int k = 0; k < 7; ++k)
        m_pGraphs[k] = AddGraph(std::make_unique<CMainGraph>(this, m_pDoc, kFirstAnalogChannel + k),
                                kAnalogGraphPlaces[k]);
    if (m_pDoc && m_pDoc->AnalogValues)
        m_pAnalogAnnun =
            AddGraph(std::make_unique<CAnalogAnnun>(this, m_pDoc, m_pDoc->AnalogValues.get()),
                     kAnalogAnnunciatorPlace);
    if (m_pDoc && m_pDoc->LoadedFromFile) {
        if (m_pDoc->AnalogValues)
            m_pDoc->AnalogValues->SetItemValues(m_pDoc->AnalogResults, kAnalogItems);
        // The graphs are views on the stored series: a loaded test shows them whole.
        for (CMainGraph* graph : m_pGraphs)
            if (graph && graph->m_pPlot) graph->m_pPlot->ShowWholeSeries();
    }
    RescaleGraphs();
    EnableControls();
    // The initial update's hint clears the graphs; a test in progress keeps its own.
    if (m_pDoc) m_pDoc->AnalogPageBuilt = 1;
}

void CAnalogView::OnInitialUpdate() {
    CRVKMainView::OnInitialUpdate();
    // A blank test's end of scan goes to the document's receiver, which hands it to a test
    // view open then: this view may be closed before it comes.
    if (m_pDoc && m_pDoc->m_pDevice && m_pDoc->EndReceiver &&
        rvk::GetDocumentContext().AnalyzerCount() > 0)
        m_pDoc->m_pDevice->m_hAnalogViewWnd = m_pDoc->EndReceiver->GetSafeHwnd();
}

void CAnalogView::UpdateDiscInfo() {
    if (m_pDoc) {
        views::DiscInfoFacts facts = DiscFacts();
        if (!rvk::GetDocumentContext().MainTestView()) {
            facts.StartAt = m_pDoc->TrackTable[0][1].Start;
            facts.StopAt = m_pDoc->TrackTable[0][kLeadOutEntry].Start;
        }
        if (const std::optional<bool> msf = views::UpdateAnalogDiscInfo(facts, SharedForm()))
            CheckMsfRadio(*msf);
    }
    EnableControls();
}

void CAnalogView::SaveGraphAxes(int graph) {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (!settings || graph < 0 || graph > 6 || !m_pGraphs[graph]) return;
    m_pGraphs[graph]->ReadAxes(settings->MainCharts[size_t(kFirstAnalogChannel + graph)]);
}
