/*
 * Runs modal and modeless dialogs on top of QDialog. OnInitDialog fills the controls, then the
 * handlers end a modal run through EndDialog, while a modeless window stays until DestroyWindow
 * hides it. Each UpdateData passes a fresh CDataExchange through the DoDataExchange override, so a
 * refusal in one try does not carry into the next.
 */
#include "framework/CDialog.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "framework/WaitCursor.h"

#include "framework/MessageBox.h"

namespace rvk::framework {

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    // Cleared for each run, so that a dialog shown a second time does not return at once with the
    // end code of the first.
    m_ended = false;
    OnInitDialog();
    // A done() before exec() would not stop the loop from starting, so the flag has to.
    if (m_ended) return m_endCode;
    setModal(true);
    CArrowWhileModal arrow;
    return exec();
}

void CDialog::EndDialog(int result) {
    m_ended = true;
    m_endCode = result;
    QDialog::done(result);
}

bool CDialog::UpdateData(bool save) {
    CDataExchange dx(save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    const QString name = QString::number(id);
    const QString value = QString::fromStdString(text);
    // The first kind that matches wins; findChild also searches nested widgets, so a control
    // inside a group box is found.
    if (auto* label = findChild<QLabel*>(name))
        label->setText(value);
    else if (auto* edit = findChild<QLineEdit*>(name))
        edit->setText(value);
    else if (auto* button = findChild<QAbstractButton*>(name))
        button->setText(value);
    else if (auto* group = findChild<QGroupBox*>(name))
        group->setTitle(value);
}

std::string CDialog::GetDlgItemText(int id) const {
    const QString name = QString::number(id);
    if (auto* label = findChild<QLabel*>(name)) return label->text().toStdString();
    if (auto* edit = findChild<QLineEdit*>(name)) return edit->text().toStdString();
    if (auto* button = findChild<QAbstractButton*>(name)) return button->text().toStdString();
    if (auto* group = findChild<QGroupBox*>(name)) return group->title().toStdString();
    return {};
}

bool CDialog::CreateModeless(bool show) {
    setModal(false);
    OnInitDialog();
    if (show && !m_destroyed) QDialog::show();
    return !m_destroyed;
}

void CDialog::DestroyWindow() {
    if (m_destroyed) return;
    // Set before PostNcDestroy runs, so that a DestroyWindow call from there returns at once.
    m_destroyed = true;
    QDialog::hide();
    PostNcDestroy();
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange&) {}

} // namespace rvk::framework
