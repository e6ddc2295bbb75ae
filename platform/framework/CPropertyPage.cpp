/*
 * Moves values between a page's members and its controls as the page is shown and left: the first
 * showing initialises it, later ones refresh the controls, and leaving reads them back.
 */
#include "framework/CPropertyPage.h"

namespace rvk::framework {

CPropertyPage::CPropertyPage(int templateId, QWidget* parent) : CDialog(templateId, parent) {}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::SetModified(bool changed) {
    m_changed = changed;
    // The mark is stored first, so the handler already sees the new state through IsChanged.
    if (m_onChange) m_onChange(*this, changed);
}

bool CPropertyPage::OnInitDialog() {
    m_initialised = true;
    return CDialog::OnInitDialog();
}

bool CPropertyPage::OnSetActive() {
    if (!m_initialised) return OnInitDialog();
    return UpdateData(false);
}

bool CPropertyPage::OnKillActive() {
    return UpdateData(true);
}

bool CPropertyPage::OnApply() {
    OnOK();
    return true;
}

} // namespace rvk::framework
