#pragma once
// One print job's state, as the view's printing overrides see it.
#include <string>

#include "framework/CDC.h"

namespace rvk::framework {

// Orientations of a page, as the printer settings number them.
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;

// Where a job goes: a PDF file (pdfFile), a new PDF file in a folder (pdfFolder, named when
// the job opens), else a printer of the system by name.
struct PrintTarget {
    std::string printer;
    std::string pdfFile;
    std::string pdfFolder;
    int orientation = DMORIENT_PORTRAIT;
    bool IsPdf() const { return !pdfFile.empty() || !pdfFolder.empty(); }
    // The printer's name or the file's (else the folder's) path, as messages name it.
    std::string Name() const {
        return !pdfFile.empty() ? pdfFile : !pdfFolder.empty() ? pdfFolder : printer;
    }
};

class CPrintInfo {
public:
    void SetMinPage(unsigned page) { m_nMinPage = page; }
    void SetMaxPage(unsigned page) { m_nMaxPage = page; }
    unsigned GetMinPage() const { return m_nMinPage; }
    unsigned GetMaxPage() const { return m_nMaxPage; }
    // The pages the job prints: the dialog's range, else all of them.
    unsigned GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
    unsigned GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }

    // No print dialog: the default destination.
    bool m_bDirect = false;
    bool m_bPreview = false;
    // Cleared by OnPrepareDC to end the job before the current page.
    bool m_bContinuePrinting = true;
    unsigned m_nCurPage = 1;
    unsigned m_nMinPage = 1;
    // Open-ended until a view sets it: pages print until OnPrepareDC ends them.
    unsigned m_nMaxPage = kUnknownPages;
    unsigned m_nFromPage = 0;
    unsigned m_nToPage = 0;
    // The printable area of the current page in device pixels.
    CRect m_rectDraw;
    // Chosen by DoPreparePrinting.
    PrintTarget m_target;
    // The document name the printer's queue shows.
    std::string m_strDocName;

    static constexpr unsigned kUnknownPages = 0xFFFF;
};

} // namespace rvk::framework
