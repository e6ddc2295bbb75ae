/*
 * Turns the CD main test view into the analog one by replacing its page and parts of its update.
 * The base class still builds the form and runs Start, Stop and the end of a test; the page and
 * the routing come from the shared analog duties. Its BuildPage does not make it the main test
 * view.
 */
#include "CAnalogView.h"

#include "AnalogViewDuties.h"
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

constexpr int kFirstAnalogChannel = 7;
constexpr QCRect kAnalogAnnunciatorPlace{0.0, 0.07, 0.75, 0.49};

} // namespace

CAnalogView::CAnalogView() : CRVKMainView(227) {
    views::RegisterAnalogView(this);
}

// The base destructor, which runs after this one, sets AnalogPageBuilt back to 0.
CAnalogView::~CAnalogView() {
    views::UnregisterAnalogView(this, m_pDoc);
    for (CMainGraph*& graph : m_pGraphs)
        graph = nullptr;
    m_pAnalogAnnun = nullptr;
}

void CAnalogView::BuildPage() {
    SetGraphBackground(15);
    if (!m_pDoc) m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    m_pAnalogAnnun = views::AddAnalogPage(*this, m_pDoc, m_pGraphs, kAnalogAnnunciatorPlace);
    RescaleGraphs();
    EnableControls();
    // The initial update's hint clears the graphs; a test in progress keeps its own.
    if (m_pDoc) m_pDoc->AnalogPageBuilt = 1;
}

void CAnalogView::OnInitialUpdate() {
    CRVKMainView::OnInitialUpdate();
    // Comes after the base call, which fills the analog window only if none is set; this sets it
    // anew.
    views::RouteAnalogViewEnds(m_pDoc);
}

void CAnalogView::UpdateDiscInfo() {
    if (m_pDoc) {
        views::DiscInfoFacts facts = DiscFacts();
        // Without a main test view the range shown is the first session's, from the start of track
        // 1 to the lead-out.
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
