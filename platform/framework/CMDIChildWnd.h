#pragma once
// A child frame of the main frame: holds one view of a document.
#include <QMdiSubWindow>

#include "framework/CFrameWnd.h"

class QCloseEvent;

namespace rvk::framework {

class CMDIFrameWnd;

class CMDIChildWnd : public QMdiSubWindow, public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // parent must be a CMDIFrameWnd; with a context the frame creates its view.
    bool LoadFrame(CFrameWnd* parent, CCreateContext* context) override;
    void DestroyWindow() override;
    // Shows the frame (SW_SHOWMAXIMIZED maximised, SW_HIDE hidden, otherwise normal unless
    // it is already maximised) and makes it the active child.
    void ActivateFrame(int nCmdShow = -1) override;
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();

    // The frame became (activate true) or stopped being the active child; activated and
    // deactivated are the frames concerned (either may be null).
    virtual void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated);
    // The frame's close command: closes the document when this frame is the last that shows
    // it, else destroys only this frame.
    virtual void OnClose();
    // A close asked for by the close box or a command: OnClose now, or once the operations
    // that hold a CloseGuard have ended.
    void RequestClose();

protected:
    bool AttachView(CView* view) override;
    // The close box runs OnClose once the event has been handled, never inside it.
    void closeEvent(QCloseEvent* event) override;

private:
    void DestroyViews();

    friend class CMDIFrameWnd;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    // Shown maximised before the main window was: maximised again once it is shown.
    bool m_bShownMaximized = false;
};

} // namespace rvk::framework
