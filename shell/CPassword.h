#pragma once
// The settings password dialog: checks the application's Password and lets the operator
// change it. DoModal returns 165 when the password was accepted (changed or not), 2 when it
// was wrong or the dialog was cancelled, and 2 at once, after saying how to set one, when no
// password is stored.
#include <string>

#include "framework/CDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPassword : public rvk::framework::CDialog {
public:
    enum { IDD = 152 };
    static constexpr int kAccepted = 165;

    explicit CPassword(QWidget* parent = nullptr);
    ~CPassword() override;

    int DoModal() override;

    // The candidate new password, held only while a change is in progress.
    std::string NewPassword;
    // Set once the old password has been proved in this dialog.
    int ChangeMode = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Finish(int result);

    QLabel* m_prompt;
    QLineEdit* m_edit;
    QCheckBox* m_change;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
