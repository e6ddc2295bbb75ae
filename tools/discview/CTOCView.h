#pragma once
// The "Table of Contents" form view of a test document: the TOC as tab-separated text in MSF or
// sectors, the ISRC search over the audio tracks, the way to the CD-Text view, printing.
#include <QImage>

#include <cstdint>
#include <vector>

#include "DiscViewPage.h"
#include "TocText.h"
#include "framework/CViewWidget.h"

class CRVKDoc;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class CTOCView : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CTOCView)
public:
    CTOCView();
    ~CTOCView() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrepareDC(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;

    void OnDisplayUnits();
    void OnIsrc();
    void OnViewCdText();

    CRVKDoc* m_pDoc = nullptr;
    QRadioButton* m_msf = nullptr;
    QRadioButton* m_sectors = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_isrcButton = nullptr;

private:
    rvk::discview::TocInput Input() const;
    bool Msf() const;
    // The header of a printed page; returns the y of the first row.
    int PrintHeader(rvk::framework::CDC& dc, int page, bool draw);

    QLineEdit* m_sessions = nullptr;
    QLineEdit* m_tracks = nullptr;
    QLineEdit* m_length = nullptr;
    QWidget* m_units = nullptr;
    QWidget* m_unitsLabel = nullptr;
    QImage m_logo;
    // Printing: page size, line height, character width, margin and columns.
    int m_W = 0, m_H = 0, m_lh = 1, m_cw = 1, m_left = 0, m_lengthColumn = 0, m_typeColumn = 0;
    rvk::discview::PageFonts m_fonts;
    std::vector<rvk::discview::PrintedRow> m_rows;
    // The first row of each page, from the paging pass.
    std::vector<size_t> m_pages;
};
