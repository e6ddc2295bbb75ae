#include "CAnnun.h"

#include "CRVKDoc.h"
#include "ErrorRateStatistics.h"
#include "GradeText.h"
#include "ResultPanel.h"

namespace ck = rvk::chartkit;

CAnnun::CAnnun(ck::QCPage*, CRVKDoc* document, ck::QCResultData* results)
    : m_pDoc(document), m_pResults(results) {}

CAnnun::~CAnnun() = default;

void CAnnun::InitGraph() {
    if (m_pResults) {
        m_pAnnunciator = rvk::views::AddResultPanel(*this, *m_pResults, 3, 8, true, 1);
        // The grade cell shows only its value text, "GRADE A", a little below its middle.
        m_pAnnunciator->SetLabelGeometry(rvk::measure::kGradeItem,
                                         ck::QCRect{0.9375, 0.85, 0.9375, 0.85});
        m_pAnnunciator->SetValueGeometry(rvk::measure::kGradeItem,
                                         ck::QCRect{0.9375, 0.8, 0.95, 0.82});
    }
    // Limits changed in the settings show on every newly built panel.
    if (m_pDoc) m_pDoc->SetCircAlarmLimits();
}

void CAnnun::SetGrade(int grade) {
    if (!m_pAnnunciator) return;
    m_pAnnunciator->SetValueText(rvk::measure::kGradeItem, rvk::views::GradeText(grade));
    Invalidate();
}
