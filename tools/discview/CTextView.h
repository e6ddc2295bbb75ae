#pragma once
// The "CD Text" form view of a test document: the album's title and artist, a list row per
// track, the export to the workbook CDText.xls and printing.
#include <QImage>

#include <cstdint>
#include <vector>

#include "CdTextLayout.h"
#include "DiscViewPage.h"
#include "framework/CViewWidget.h"

class CRVKDoc;
class QLineEdit;

namespace rvk::framework {
class CListCtrl;
} // namespace rvk::framework

class CTextView : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CTextView)
public:
    CTextView();
    ~CTextView() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrepareDC(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;

    void OnEditCopy();
    void OnExport() { ExportSpreadsheet(); }
    // Appends the album and session 0's tracks to the sheet "CDText" of the workbook in the
    // documents folder's "RVK Data"; false when nothing was written.
    bool ExportSpreadsheet();
    void PrintHeader(rvk::framework::CDC& dc, int page);
    void PrintBody(rvk::framework::CDC& dc, int page);

    CRVKDoc* m_pDoc = nullptr;
    rvk::framework::CListCtrl* m_list = nullptr;
    QLineEdit* m_album = nullptr;
    QLineEdit* m_artist = nullptr;
    // Tracks plus their non-empty texts, as the list last showed them.
    int m_printedLines = 0;
    // Set when the last page's body printed the last track.
    bool m_lastPageDone = false;

private:
    rvk::discview::CdTextInput Input() const;
    // The header's lines measured as PrintHeader counts them.
    double HeaderLines(rvk::framework::CDC& dc);

    QImage m_logo;
    int m_W = 0, m_H = 0, m_lh = 1, m_cw = 1, m_left = 0;
    double m_linesPerPage = 1;
    double m_lineCount = 0;
    rvk::discview::PageFonts m_fonts;
    std::vector<rvk::discview::CdTextPrintedTrack> m_tracks;
    // The first printed track of each page.
    std::vector<size_t> m_pages;
};
