#pragma once
// The "Disc Volume Descriptors" form view: the primary or the supplementary ISO 9660 volume
// descriptor of the document's disc with its root directory record, as text; two printed pages.
#include <QImage>

#include <cstdint>

#include "DiscViewPage.h"
#include "framework/CViewWidget.h"

class CRVKDoc;
class QPlainTextEdit;
class QRadioButton;

class CVTOCView : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CVTOCView)
public:
    CVTOCView();
    ~CVTOCView() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;

    void OnPrimary();
    void OnSecondary();
    void ShowDescriptor();

    CRVKDoc* m_pDoc = nullptr;
    bool m_supplementary = false;
    QRadioButton* m_primary = nullptr;
    QRadioButton* m_secondary = nullptr;
    QPlainTextEdit* m_text = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The chosen descriptor's 2048 bytes; null when the document has no buffer.
    const uint8_t* Descriptor(bool supplementary) const;
    bool HasSupplementary() const;
    // The page header; returns the y where the body starts.
    int PageHeader(rvk::framework::CDC& dc, int page);

    QImage m_logo;
    int m_W = 0, m_lh = 1, m_cw = 1, m_left = 0, m_fieldTab = 0, m_rootTab = 0;
    rvk::discview::PageFonts m_fonts;
};
