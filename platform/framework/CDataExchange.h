#pragma once
// Data exchange between a dialog's members and its controls: one DDX_ call per control, run
// in both directions by CDialog::UpdateData. Texts are UTF-8.
#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace rvk::framework {

class CDataExchange {
public:
    // save: controls to members; otherwise members to controls.
    explicit CDataExchange(bool save) : m_bSaveAndValidate(save) {}

    const bool m_bSaveAndValidate;
};

void DDX_Text(CDataExchange& dx, QLineEdit* control, std::string& value);
void DDX_Text(CDataExchange& dx, QLabel* control, std::string& value);
// A multi-line edit: the member holds its lines joined by "\r\n", the form stored files and
// the profile have always held; the control itself works with "\n".
void DDX_Text(CDataExchange& dx, QPlainTextEdit* control, std::string& value);
// A check box: 1 checked, 0 not.
void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value);

} // namespace rvk::framework
