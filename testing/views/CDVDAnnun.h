#pragma once
// The error-rate annunciator of the DVD main test view: the 21 items of the DVD document's
// "Error Rates" in three rows of seven (averages and UNCR, peaks and the grade, totals and the
// running test's kind). A panel for live data starts with its item names out of sight; each
// test kind's names show once that kind has run. The grade and kind cells show only their
// value texts.
#include <optional>

#include "chartkit/QCRTGraphWnd.h"
#include "chartkit/QCRect.h"

class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
} // namespace rvk::chartkit

class CDVDAnnun : public rvk::chartkit::QCRTGraphWnd {
public:
    static constexpr int kItems = 21;
    static constexpr int kGradeItem = 13;
    static constexpr int kKindItem = 20;

    // The page places the window with AddGraph, which builds it.
    CDVDAnnun(rvk::chartkit::QCPage* page, CRVKDoc* document);
    ~CDVDAnnun() override;

    void InitGraph() override;

    // "GRADE A" to "GRADE D" for 0..3 and "GRADE F" for 4 in the grade cell.
    void SetGrade(int grade);
    void SetCellText(const std::string& text, int item);
    // Hide: the item's name out of sight; else back where the panel was built with it.
    void ShowCell(int item, bool hide);
    bool LabelHidden(int item) const;

    CRVKDoc* m_pDoc;
    // Null until InitGraph.
    rvk::chartkit::QCAnnunciator* m_pAnnunciator = nullptr;

private:
    std::optional<rvk::chartkit::QCRect> m_labelPlaces[kItems];
};
