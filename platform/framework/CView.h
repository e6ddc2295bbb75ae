#pragma once
// A view: a window that shows a document. This interface is toolkit-free; the windows
// themselves are toolkit widgets deriving from it (CViewWidget). A view receives window
// messages through its handle like every other window.
#include <cstdint>

#include "framework/CObject.h"
#include "framework/MessageTarget.h"

namespace rvk::framework {

class CDocument;
class CFrameWnd;
class CCmdUI;

class CView : public CObject, public MessageTarget {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    // Leaves its document and its frame.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    // The document changed; sender is the view that changed it (null for the document
    // itself). The default redraws the view.
    virtual void OnUpdate(CView* sender, uintptr_t hint, void* hintObject);
    // Once, after the view and its frame exist and before the frame is first shown. The
    // default is OnUpdate(null, 0, null).
    virtual void OnInitialUpdate();
    // Marks the window for redrawing; nothing for a view without a window.
    virtual void Invalidate() {}

    // The view's part in command routing: with ui null, carry out the command; with ui, fill
    // in its state. True when the view handles the command. The default handles none.
    virtual bool OnCmdMsg(unsigned id, CCmdUI* ui);

    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    friend class CDocument;
    friend class CFrameWnd;

    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};

} // namespace rvk::framework
