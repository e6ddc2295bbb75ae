/*
 * Turns the DVD main test view into the analog one by replacing its page and its disc fields. The
 * page and the routing of end messages come from the duties it shares with the CD analog view,
 * while the selection and the test run stay with the base classes.
 */
#include "CDVDAnalogView.h"

#include "AnalogViewDuties.h"
#include "CAnalogAnnun.h"
#include "CMainGraph.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MainViewForm.h"

namespace views = rvk::views;

IMPLEMENT_DYNCREATE(CDVDAnalogView, CYRNMainView)

CDVDAnalogView::CDVDAnalogView() {
    views::RegisterAnalogView(this);
}

CDVDAnalogView::~CDVDAnalogView() {
    views::UnregisterAnalogView(this, m_pDoc);
    for (CMainGraph*& graph : m_pGraphs)
        graph = nullptr;
    m_pAnalogAnnun = nullptr;
}

void CDVDAnalogView::BuildPage() {
    SetGraphBackground(15);
    if (!m_pDoc) m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    // The panel starts lower than on the CD analog page, at 0.112 instead of 0.07 of the height.
    m_pAnalogAnnun = views::AddAnalogPage(*this, m_pDoc, m_pGraphs, {0.0, 0.112, 0.75, 0.49});
    RescaleGraphs();
    EnableControls();
    // The initial update's hint clears the graphs; a test in progress keeps its own.
    if (m_pDoc) m_pDoc->AnalogPageBuilt = 1;
}

void CDVDAnalogView::OnInitialUpdate() {
    // This calls CRVKMainView directly, past the immediate base class.
    CRVKMainView::OnInitialUpdate();
    views::RouteAnalogViewEnds(m_pDoc);
}

void CDVDAnalogView::UpdateDiscInfo() {
    if (!m_pDoc) return;
    views::DvdDiscFacts facts = DvdFacts();
    // Without a main test view the range shown is that of the first session.
    if (!rvk::GetDocumentContext().MainTestView()) {
        facts.Disc.StartAt = m_pDoc->TrackTable[0][1].Start;
        facts.Disc.StopAt = m_pDoc->TrackTable[0][kLeadOutEntry].Start;
    }
    ApplyBoxStates(views::UpdateDvdDiscInfo(facts, true, SharedForm(), SharedDvdForm()));
}
