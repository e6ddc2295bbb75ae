#include "CAnalogAnnun.h"

#include "CRVKDoc.h"
#include "ResultPanel.h"

namespace ck = rvk::chartkit;

CAnalogAnnun::CAnalogAnnun(ck::QCPage*, CRVKDoc* document, ck::QCResultData* results)
    : m_pDoc(document), m_pResults(results) {}

CAnalogAnnun::~CAnalogAnnun() = default;

void CAnalogAnnun::InitGraph() {
    if (m_pResults) m_pAnnunciator = rvk::views::AddResultPanel(*this, *m_pResults, 3, 7, false, 2);
    // Limits changed in the settings show on every newly built panel.
    if (m_pDoc) m_pDoc->SetAnalogAlarmLimits();
}
