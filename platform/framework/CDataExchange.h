#pragma once
// Data exchange between a dialog's members and its controls: one DDX_ call per control, run
// in both directions by CDialog::UpdateData; after a refused text the later calls do nothing.
// Texts are UTF-8.
#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace rvk::framework {

class CDataExchange {
public:
    // save: controls to members; otherwise members to controls.
    explicit CDataExchange(bool save) : m_bSaveAndValidate(save) {}

    // A control's text was refused: the exchange stops taking values and the dialog stays.
    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }

    const bool m_bSaveAndValidate;

private:
    bool m_failed = false;
};

void DDX_Text(CDataExchange& dx, QLineEdit* control, std::string& value);
void DDX_Text(CDataExchange& dx, QLabel* control, std::string& value);
// A multi-line edit: the member holds its lines joined by "\r\n", the form stored files and
// the profile have always held; the control itself works with "\n".
void DDX_Text(CDataExchange& dx, QPlainTextEdit* control, std::string& value);
// A number: shown with six significant digits; taken only when the text is a finite number
// (blanks around it allowed), else the framework's number prompt and the exchange fails with
// the member unchanged. A text still as it was shown leaves the member as it is.
void DDX_Text(CDataExchange& dx, QLineEdit* control, float& value);
// The number prompt's text.
inline constexpr char kEnterNumberPrompt[] = "Please enter a number.";
// The finite number a text holds, blanks around it allowed; none for any other text.
bool ParseFiniteFloat(const std::string& text, float& value);
// A drop-down list's selection by index (-1 none).
void DDX_CBIndex(CDataExchange& dx, QComboBox* control, int& index);
// A check box: 1 checked, 0 not.
void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value);

} // namespace rvk::framework
