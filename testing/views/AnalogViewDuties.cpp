/*
 * Holds what the CD and DVD analog views do alike: entering and leaving the view context, routing
 * the drive's end messages, and filling the page. A view registers when it is constructed, adds
 * its page when built, routes its ends after the initial update and unregisters when destroyed.
 * The graphs and the annunciator are handed to the page, so callers only borrow the pointers.
 */
#include "AnalogViewDuties.h"

#include "CAnalogAnnun.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MainViewLink.h"
#include "TestEndReceiver.h"
#include "ViewContext.h"
#include "chartkit/QCPage.h"
#include "chartkit/QCRTPlot.h"
#include "chartkit/QCResultData.h"
#include "framework/CView.h"

namespace rvk::views {

void RegisterAnalogView(rvk::framework::CView* view) {
    GetViewContext().SetAnalogView(view);
}

void UnregisterAnalogView(rvk::framework::CView* view, CRVKDoc* doc) {
    ViewContext& frame = GetViewContext();
    // A view that has registered since then keeps its place.
    if (frame.AnalogView() == view) frame.SetAnalogView(nullptr);
    // The receiver is turned back to the main test view only if it still points at this window; a
    // target that another view has set stays.
    if (doc && doc->EndReceiver && doc->EndReceiver->TestDoneView() == view->GetSafeHwnd())
        doc->EndReceiver->SetTestDoneView(
            rvk::MainViewWindow(rvk::GetDocumentContext().MainTestView()));
}

void RouteAnalogViewEnds(CRVKDoc* doc) {
    // A blank test's end of scan goes to the document's receiver, which hands it to a test
    // view open then: this view may be closed before it comes.
    if (doc && doc->m_pDevice && doc->EndReceiver && rvk::GetDocumentContext().AnalyzerCount() > 0)
        doc->m_pDevice->m_hAnalogViewWnd = doc->EndReceiver->GetSafeHwnd();
}

CAnalogAnnun* AddAnalogPage(rvk::chartkit::QCPage& page, CRVKDoc* doc, CMainGraph* (&graphs)[7],
                            const rvk::chartkit::QCRect& annunciatorPlace) {
    using rvk::chartkit::QCRect;
    constexpr int kFirstAnalogChannel = 7;
    constexpr QCRect kPlaces[7] = {
        {0.01, 0.51, 0.25, 0.74}, {0.26, 0.51, 0.50, 0.74}, {0.01, 0.76, 0.25, 0.99},
        {0.26, 0.76, 0.50, 0.99}, {0.51, 0.51, 0.75, 0.74}, {0.51, 0.76, 0.75, 0.99},
        {0.76, 0.76, 0.99, 0.99},
    };
    // Graph k takes channel 7 + k, so the seven graphs cover channels 7 to 13.
    for (int k = 0; k < 7; ++k)
        graphs[k] = page.AddGraph(std::make_unique<CMainGraph>(&page, doc, kFirstAnalogChannel + k),
                                  kPlaces[k]);
    CAnalogAnnun* annunciator = nullptr;
    if (doc && doc->AnalogValues)
        annunciator = page.AddGraph(
            std::make_unique<CAnalogAnnun>(&page, doc, doc->AnalogValues.get()), annunciatorPlace);
    // The panel must exist before the loaded results go in, hence this comes last.
    if (doc && doc->LoadedFromFile) {
        if (doc->AnalogValues) doc->AnalogValues->SetItemValues(doc->AnalogResults, kAnalogItems);
        // The graphs are views on the stored series: a loaded test shows them whole.
        for (CMainGraph* graph : graphs)
            if (graph && graph->m_pPlot) graph->m_pPlot->ShowWholeSeries();
    }
    return annunciator;
}

} // namespace rvk::views
