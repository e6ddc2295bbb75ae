/*
 * Keeps a test view's child window maximised and titles it. The base class sets the title;
 * OnUpdateFrameTitle shortens it and adds the analog or error suffix for main views.
 */
#include "CInvChildFrame.h"

#include "CRVKApp.h"
#include "FrameTitle.h"
#include "framework/CView.h"

using namespace rvk::framework;
using rvk::shell::IsViewOf;

IMPLEMENT_DYNCREATE(CInvChildFrame, CMDIChildWnd)

CInvChildFrame::CInvChildFrame() = default;

bool CInvChildFrame::LoadFrame(CFrameWnd* parent, CCreateContext* context) {
    setWindowState(windowState() | Qt::WindowMaximized);
    SetWindowText(theApp.DriveTitle);
    return CMDIChildWnd::LoadFrame(parent, context);
}

void CInvChildFrame::ActivateFrame(int) {
    CMDIChildWnd::ActivateFrame(SW_SHOWMAXIMIZED);
}

void CInvChildFrame::OnMDIActivate(bool activate, CMDIChildWnd* activated,
                                   CMDIChildWnd* deactivated) {
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    // Maximises only when this frame is itself the one being activated, after the base class has
    // handled the switch.
    if (activate && activated == this) showMaximized();
}

void CInvChildFrame::OnUpdateFrameTitle(bool addToTitle) {
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    const CView* view = GetActiveView();
    if (!view) return;
    std::string title = rvk::shell::ShortFrameTitle(GetWindowText());
    // The analog names are asked only of a view that has passed as CRVKMainView; a main view with
    // neither name counts as an error view. Other views keep the short title.
    if (IsViewOf(view, "CRVKMainView")) {
        // The chart pages are no main views and get no suffix.
        title += IsViewOf(view, "CAnalogView") || IsViewOf(view, "CDVDAnalogView") ? " Analog View"
                                                                                   : " Error View";
    }
    SetWindowText(title);
}
