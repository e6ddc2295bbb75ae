#pragma once
// The error-rate annunciator of the CD test views: the 24 items of the document's "Error
// Rates" in three rows of eight (averages, peaks, 10-second peaks, each row ending with a
// total or the grade), every cell in alarm when its item passes its limit. Building it puts
// the settings' current alarm limits on the result object.
#include "chartkit/QCRTGraphWnd.h"

class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
} // namespace rvk::chartkit

class CAnnun : public rvk::chartkit::QCRTGraphWnd {
public:
    // The page places the window with AddGraph, which builds it.
    CAnnun(rvk::chartkit::QCPage* page, CRVKDoc* document, rvk::chartkit::QCResultData* results);
    ~CAnnun() override;

    void InitGraph() override;

    // "GRADE A" to "GRADE D" for 0..3 and "GRADE F" for 4 in the grade cell, drawn again.
    void SetGrade(int grade);

    CRVKDoc* m_pDoc;
    rvk::chartkit::QCResultData* m_pResults;
    // Null until InitGraph.
    rvk::chartkit::QCAnnunciator* m_pAnnunciator = nullptr;
};
