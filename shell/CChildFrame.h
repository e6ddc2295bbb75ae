#pragma once
// The child frame of the disc views, summary, verification, single chart and CD-Text views:
// always maximised, titled with the document's short name and the kind of view.
#include "framework/CMDIChildWnd.h"

class CChildFrame : public rvk::framework::CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();

    bool LoadFrame(rvk::framework::CFrameWnd* parent,
                   rvk::framework::CCreateContext* context) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnMDIActivate(bool activate, rvk::framework::CMDIChildWnd* activated,
                       rvk::framework::CMDIChildWnd* deactivated) override;
    void OnUpdateFrameTitle(bool addToTitle) override;
};
