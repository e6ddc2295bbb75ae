#pragma once
// A frame window: holds views and knows which one is active. This interface is toolkit-free;
// the frames themselves are toolkit widgets (CMDIFrameWnd, CMDIChildWnd) deriving from it.
#include <cstdint>
#include <string>

#include "framework/CCreateContext.h"
#include "framework/CObject.h"
#include "framework/MessageTarget.h"

namespace rvk::framework {

class CDocument;
class CView;

// How a frame is shown (ActivateFrame); -1 asks for the frame's own default.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

class CFrameWnd : public CObject, public MessageTarget {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Creates the window inside parent (may be null for a main frame) and, with a context,
    // its view. False when the window or the view cannot be made.
    virtual bool LoadFrame(CFrameWnd* parent, CCreateContext* context) = 0;
    // Destroys the window and its views at once; `this` is gone on return.
    virtual void DestroyWindow() = 0;

    // Picks the active view when none is, gives every view of the frame OnInitialUpdate,
    // numbers and titles the frame, and shows it when visible is true.
    virtual void InitialUpdateFrame(CDocument* document, bool visible);
    // Shows and activates the frame; nCmdShow is an SW_ value or -1.
    virtual void ActivateFrame(int nCmdShow = -1) = 0;
    // Sets the title from the active document: its title, followed by ":n" when the
    // document has several frames.
    virtual void OnUpdateFrameTitle(bool addToTitle);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* view);
    // The active view's document, or null.
    virtual CDocument* GetActiveDocument() const;

    virtual void SetWindowText(const std::string& text) = 0;
    virtual std::string GetWindowText() const = 0;

    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The main frame that document templates open their frames in, or null.
    static CFrameWnd* GetMainFrame();

    // The frame's number among the frames of its document (0 when it is the only one).
    int m_nWindow = 0;

protected:
    // Creates the context's view in this frame.
    virtual bool OnCreateClient(CCreateContext* context);
    // A new view of the context's view class, attached to the context's document and shown
    // in this frame (AttachView); null when the class is not a view that can be created.
    CView* CreateView(CCreateContext* context);
    // Shows the view's window in the frame; false when it has none the frame can hold.
    virtual bool AttachView(CView* view) = 0;
    // Makes the view one of this frame's views (the toolkit side calls it).
    void AdoptView(CView* view);
    // The first main frame made registers itself, and leaves when it goes.
    static void SetMainFrame(CFrameWnd* frame);

private:
    friend class CView;
    CView* m_pViewActive = nullptr;
};

} // namespace rvk::framework
