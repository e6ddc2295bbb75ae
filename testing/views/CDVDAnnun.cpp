/*
 * Builds the DVD error-rate panel and lets a view change single cells. Item names are hidden by
 * moving their labels to a tiny corner rectangle, and brought back from the places saved while the
 * panel was built. Before InitGraph has made the panel, the setters do nothing.
 */
#include "CDVDAnnun.h"

#include "CRVKDoc.h"
#include "GradeText.h"
#include "ResultPanel.h"
#include "chartkit/QCAnnunciator.h"

namespace ck = rvk::chartkit;

namespace {
// Out of sight: the label is clipped to this corner of the panel.
constexpr ck::QCRect kOutOfSight{0.98, 0.98, 0.981, 0.981};
} // namespace

CDVDAnnun::CDVDAnnun(ck::QCPage*, CRVKDoc* document) : m_pDoc(document) {}

CDVDAnnun::~CDVDAnnun() = default;

void CDVDAnnun::InitGraph() {
    if (m_pDoc && m_pDoc->ErrorRates) {
        m_pAnnunciator = rvk::views::AddResultPanel(*this, *m_pDoc->ErrorRates, 3, 7, true, 1);
        const bool loaded = m_pDoc->LoadedFromFile != 0;
        for (int item = 0; item < kItems; ++item) {
            // Saved before the label is moved, or ShowCell would have only the hidden corner to go
            // back to.
            m_labelPlaces[item] = m_pAnnunciator->LabelGeometry(size_t(item));
            if (!loaded) m_pAnnunciator->SetLabelGeometry(size_t(item), kOutOfSight);
        }
        // These two names are hidden for a loaded test too, as their cells show value text alone.
        for (const int item : {kGradeItem, kKindItem})
            m_pAnnunciator->SetLabelGeometry(size_t(item), kOutOfSight);
        m_pAnnunciator->SetValueGeometry(kGradeItem, ck::QCRect{0.93, 0.51, 0.95, 0.53});
        m_pAnnunciator->SetValueGeometry(kKindItem, ck::QCRect{0.93, 0.81, 0.95, 0.83});
    }
    // Limits changed in the settings show on every newly built panel.
    if (m_pDoc) m_pDoc->SetDvdAlarmLimits();
}

void CDVDAnnun::SetGrade(int grade) {
    if (!m_pAnnunciator) return;
    m_pAnnunciator->SetValueText(kGradeItem, rvk::views::GradeText(grade));
    Invalidate();
}

void CDVDAnnun::SetCellText(const std::string& text, int item) {
    // Items run from 0 to 20; 21 is refused, like a negative one.
    if (!m_pAnnunciator || item < 0 || item >= kItems) return;
    m_pAnnunciator->SetValueText(size_t(item), QString::fromStdString(text));
    Invalidate();
}

void CDVDAnnun::ShowCell(int item, bool hide) {
    if (!m_pAnnunciator || item < 0 || item >= kItems) return;
    // An item with no saved place falls back to the panel's own layout.
    if (hide)
        m_pAnnunciator->SetLabelGeometry(size_t(item), kOutOfSight);
    else if (m_labelPlaces[item])
        m_pAnnunciator->SetLabelGeometry(size_t(item), *m_labelPlaces[item]);
    else
        m_pAnnunciator->ResetLabelGeometry(size_t(item));
    Invalidate();
}

bool CDVDAnnun::LabelHidden(int item) const {
    if (!m_pAnnunciator || item < 0 || item >= kItems) return false;
    // The four exact comparisons rely on the label having been set from the same constant. Before
    // the panel is built no label counts as hidden.
    const auto place = m_pAnnunciator->LabelGeometry(size_t(item));
    return place && place->left == kOutOfSight.left && place->top == kOutOfSight.top &&
           place->right == kOutOfSight.right && place->bottom == kOutOfSight.bottom;
}
