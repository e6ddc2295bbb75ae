/*
 * Passes the Print All pages' requests on to the application, its main test view and its main
 * frame, and does nothing when the view or frame concerned is missing.
 */
#include "ShellPrintAllLink.h"

#include <cstring>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "testing/measure/Messages.h"
#include "testing/views/CRVKMainView.h"

void ShellPrintAllLink::SetLandscape() {
    m_app.SetLandscape();
}

void ShellPrintAllLink::RestoreOrientation() {
    m_app.RestoreOrientation();
}

void ShellPrintAllLink::SaveMainAxes() {
    if (CRVKMainView* view = m_app.MainTestView)
        for (int graph = 0; graph < 7; ++graph)
            view->SaveGraphAxes(graph);
}

void ShellPrintAllLink::SaveAnalogAxes() {
    CMainFrame* frame = m_app.m_pMainWnd;
    if (!frame || !frame->AnalogView) return;
    const char* name = frame->AnalogView->GetRuntimeClass()->m_lpszClassName;
    // Only these two exact class names go on to the saving; a view derived from either under
    // another name is passed over.
    if (std::strcmp(name, "CAnalogView") != 0 && std::strcmp(name, "CDVDAnalogView") != 0) return;
    if (auto* view = dynamic_cast<CRVKMainView*>(frame->AnalogView))
        for (int graph = 0; graph < 7; ++graph)
            view->SaveGraphAxes(graph);
}

void ShellPrintAllLink::SetPrintAllDone(bool done) {
    if (m_app.m_pMainWnd) m_app.m_pMainWnd->PrintAllDone = done;
}

// Posted, not sent, so the call returns without waiting for the frame to handle the message.
void ShellPrintAllLink::PostPrintAllDone() {
    if (m_app.m_pMainWnd)
        rvk::framework::PostMessage(m_app.m_pMainWnd->GetSafeHwnd(), WM_PRINT_ALL_DONE);
}
