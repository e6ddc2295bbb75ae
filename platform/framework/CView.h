#pragma once
// A view: a window that shows a document. This interface is toolkit-free; the windows
// themselves are toolkit widgets deriving from it (CViewWidget). A view receives window
// messages through its handle like every other window.
#include <cstdint>
#include <string>

#include "framework/CObject.h"
#include "framework/MessageTarget.h"

namespace rvk::framework {

class CDocument;
class CFrameWnd;
class CCmdUI;
class CDC;
class CPrintInfo;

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

    // Printing. File/Print and Print Preview run one job: OnPreparePrinting (the default is
    // DoPreparePrinting), OnBeginPrinting, per page OnPrepareDC and OnPrint, OnEndPrinting. A
    // job asked for while another runs starts after it; a cancelled preparation begins and
    // ends nothing; a view destroyed during its job ends the job without output.
    virtual void OnFilePrint();
    virtual void OnFilePrintPreview();
    virtual bool OnPreparePrinting(CPrintInfo* info);
    // Chooses the destination: the default one for a direct job or a preview, else the print
    // dialog's answer. False when cancelled or when no destination is usable (with a message).
    bool DoPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // The default ends a job of unknown length after its first page.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
    // The default draws the view (OnDraw).
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnDraw(CDC* dc);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // The name of the view's jobs: its document's title.
    virtual std::string GetPrintTitle() const;

private:
    friend class CDocument;
    friend class CFrameWnd;

    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};

} // namespace rvk::framework
