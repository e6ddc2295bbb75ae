#pragma once
// The analog annunciator of the CD test views: the 21 items of the document's "Analog Values"
// in three rows of seven (minima, averages, maxima of REF, I11, I3, BETA, FE, TE, JITTER),
// every cell in alarm when its item passes its limit. Building it puts the settings' current
// analog limits on the result object.
#include "chartkit/QCRTGraphWnd.h"

class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
} // namespace rvk::chartkit

class CAnalogAnnun : public rvk::chartkit::QCRTGraphWnd {
public:
    // The page places the window with AddGraph, which builds it.
    CAnalogAnnun(rvk::chartkit::QCPage* page, CRVKDoc* document,
                 rvk::chartkit::QCResultData* results);
    ~CAnalogAnnun() override;

    void InitGraph() override;

    CRVKDoc* m_pDoc;
    rvk::chartkit::QCResultData* m_pResults;
    // Null until InitGraph.
    rvk::chartkit::QCAnnunciator* m_pAnnunciator = nullptr;
};
