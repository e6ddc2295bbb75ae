/*
 * Runs the password dialog as a small state machine driven by the OK button. OnInitDialog resets
 * it, OnOK checks the old password and, with Change ticked, leads through entering and confirming
 * a new one, and Finish is the common way out. The state lies in ChangeMode and in the prompt text
 * itself. The new password reaches theApp.Password only in the form SettingsPassword::Protect
 * returns.
 */
#include "CPassword.h"

#include <sodium.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CRVKApp.h"
#include "SettingsPassword.h"
#include "framework/MessageBox.h"

using rvk::framework::IDCANCEL;
using rvk::shell::SettingsPassword;

namespace {

// OnOK compares the prompt label with these two texts to know which step it is in, so they must
// stay different from each other.
const char kEnterNew[] = "Enter new password...";
const char kConfirm[] = "Confirm password...";

// Password texts are wiped from memory when they are no longer needed.
void Wipe(std::string& s) {
    // Unlike a plain memset, sodium_memzero is not optimised away; clear alone would leave the
    // characters in the buffer.
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

} // namespace

CPassword::CPassword(QWidget* parent) : CDialog(IDD, parent) {
    setObjectName("CPassword");
    setWindowTitle("Enter Password");
    m_prompt = new QLabel(this);
    m_prompt->setObjectName("Prompt");
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("Password");
    m_edit->setEchoMode(QLineEdit::Password);
    m_change = new QCheckBox("Change", this);
    m_change->setObjectName("Change");
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("OK");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("Cancel");
    // Otherwise Cancel would become the default button on taking the focus, and Enter would press
    // it.
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_change);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CPassword::~CPassword() {
    Wipe(NewPassword);
}

int CPassword::DoModal() {
    // Nothing guarded can be changed until a password is set.
    if (theApp.Password.empty()) {
        rvk::framework::AfxMessageBox(SettingsPassword::NoPasswordMessage(CRVKApp::Title()),
                                      rvk::framework::MB_OK | rvk::framework::MB_ICONSTOP);
        return IDCANCEL;
    }
    return CDialog::DoModal();
}

// Starts each showing from the first step, so a reused dialog object carries over neither a proved
// password nor a candidate.
bool CPassword::OnInitDialog() {
    ChangeMode = 0;
    Wipe(NewPassword);
    m_prompt->clear();
    m_edit->clear();
    m_change->setChecked(false);
    m_edit->setFocus();
    return false;
}

void CPassword::OnOK() {
    std::string text = m_edit->text().toStdString();
    if (ChangeMode == 0 && !SettingsPassword::Verify(theApp.Password, text)) {
        Wipe(text);
        Finish(IDCANCEL);
        return;
    }
    // Read on every OK: unticking Change halfway ends the dialog as accepted and leaves the old
    // password in force.
    if (!m_change->isChecked()) {
        Wipe(text);
        Finish(kAccepted);
        return;
    }
    const QString prompt = m_prompt->text();
    if (prompt == kEnterNew && !SettingsPassword::Acceptable(text)) {
        // Refused as the installation command refuses it: the prompt stays.
    } else if (prompt == kEnterNew) {
        // Wiped before the move, because after a failed confirmation it still holds the earlier
        // candidate.
        Wipe(NewPassword);
        NewPassword = std::move(text);
        m_prompt->setText(kConfirm);
    } else if (prompt == kConfirm) {
        if (text == NewPassword) {
            std::string stored = SettingsPassword::Protect(NewPassword);
            // Both ways out below return before the common wipe at the end.
            Wipe(text);
            // A failed digest keeps the old password rather than leaving none.
            if (stored.empty()) {
                Finish(IDCANCEL);
                return;
            }
            theApp.Password = std::move(stored);
            Finish(kAccepted);
            return;
        }
        m_prompt->setText(kEnterNew);
        ChangeMode = 1;
    } else {
        // First pass with Change ticked: the old password was verified above, and ChangeMode 1
        // spares the following entries that check.
        m_prompt->setText(kEnterNew);
        ChangeMode = 1;
    }
    Wipe(text);
    m_edit->clear();
    m_edit->setFocus();
}

void CPassword::OnCancel() {
    Finish(IDCANCEL);
}

void CPassword::Finish(int result) {
    Wipe(NewPassword);
    m_edit->clear();
    EndDialog(result);
}
