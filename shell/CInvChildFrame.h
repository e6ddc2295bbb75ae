#pragma once
// The child frame of the test views and the print-all chart pages: always maximised, titled
// with the document's short name and " Error View" or " Analog View".
#include "framework/CMDIChildWnd.h"

class CInvChildFrame : public rvk::framework::CMDIChildWnd {
    DECLARE_DYNCREATE(CInvChildFrame)
public:
    CInvChildFrame();

    bool LoadFrame(rvk::framework::CFrameWnd* parent,
                   rvk::framework::CCreateContext* context) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnMDIActivate(bool activate, rvk::framework::CMDIChildWnd* activated,
                       rvk::framework::CMDIChildWnd* deactivated) override;
    void OnUpdateFrameTitle(bool addToTitle) override;
};
