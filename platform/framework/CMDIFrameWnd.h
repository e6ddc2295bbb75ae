#pragma once
// The main frame of a multiple-document program: a main window whose client area holds the
// child frames (CMDIChildWnd). The first one created is the main frame that document
// templates open their frames in.
#include <QMainWindow>
#include <vector>

#include "framework/CFrameWnd.h"

class QMdiArea;
class QMdiSubWindow;

namespace rvk::framework {

class CMDIChildWnd;

class CMDIFrameWnd : public QMainWindow, public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    // Destroys the child frames first (their documents close as their last views go).
    ~CMDIFrameWnd() override;

    // The main frame, or null.
    static CMDIFrameWnd* GetMainFrame();

    bool LoadFrame(CFrameWnd* parent, CCreateContext* context) override;
    void DestroyWindow() override;
    void ActivateFrame(int nCmdShow = -1) override;
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

    // The active child frame, or null.
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* child);
    // The active child's active view and its document.
    CView* GetActiveView() const override;
    CDocument* GetActiveDocument() const override;
    const std::vector<CMDIChildWnd*>& GetChildFrames() const { return m_children; }

    QMdiArea* GetMdiArea() const { return m_mdiArea; }

protected:
    bool AttachView(CView* view) override;

private:
    friend class CMDIChildWnd;
    void AddChild(CMDIChildWnd* child);
    void RemoveChild(CMDIChildWnd* child);
    CMDIChildWnd* ChildOf(QMdiSubWindow* window) const;
    void OnSubWindowActivated(QMdiSubWindow* window);

    QMdiArea* m_mdiArea;
    std::vector<CMDIChildWnd*> m_children;
    CMDIChildWnd* m_pActiveChild = nullptr;
};

} // namespace rvk::framework
