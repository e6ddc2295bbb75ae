/*
 * Keeps a child window maximised whenever it is loaded, activated or switched to, and builds its
 * title. The base class writes the title first; OnUpdateFrameTitle then shortens it and adds a
 * suffix chosen by the class of the active view.
 */
#include "CChildFrame.h"

#include "CRVKApp.h"
#include "FrameTitle.h"
#include "ImageFileSource.h"
#include "framework/CView.h"

using namespace rvk::framework;
using rvk::shell::IsViewOf;

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

CChildFrame::CChildFrame() = default;

bool CChildFrame::LoadFrame(CFrameWnd* parent, CCreateContext* context) {
    setWindowState(windowState() | Qt::WindowMaximized);
    SetWindowText(theApp.DriveTitle);
    return CMDIChildWnd::LoadFrame(parent, context);
}

void CChildFrame::ActivateFrame(int) {
    CMDIChildWnd::ActivateFrame(SW_SHOWMAXIMIZED);
}

void CChildFrame::OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated) {
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    if (activate) showMaximized();
}

void CChildFrame::OnUpdateFrameTitle(bool addToTitle) {
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    const CView* view = GetActiveView();
    if (!view) return;
    std::string title = rvk::shell::ShortFrameTitle(GetWindowText());
    static const struct {
        const char* viewClass;
        const char* suffix;
    } kSuffixes[] = {
        {"CTOCView", " Table of Contents"},      {"CVTOCView", " Volume Descriptors"},
        {"CViewDisc", " Sector Data"},           {"CViewFile", nullptr},
        {"CViewSummary", " Summary of Results"}, {"CVerify", " Compare Data"},
        {"CSingleChartView", " Chart View"},     {"CTextView", " CD Text"},
    };
    // The first matching entry wins. A view that matches none keeps the short title with no
    // suffix, and a frame without an active view keeps the title from the base class.
    for (const auto& entry : kSuffixes) {
        if (!IsViewOf(view, entry.viewClass)) continue;
        if (entry.suffix) {
            title += entry.suffix;
        } else {
            // The image sector viewer names its file, not the document.
            const auto* source = dynamic_cast<const rvk::ImageFileSource*>(view);
            // Assigned, not appended: the document's name is dropped here. A view that is no
            // ImageFileSource shows " Sector Data: " with nothing after it.
            title = " Sector Data: " + (source ? source->GetImageFileName() : std::string());
        }
        break;
    }
    SetWindowText(title);
}
