#pragma once
// Data exchange between a dialog's members and its controls: one DDX_ call per control, run
// in both directions by CDialog::UpdateData; after a refused text the later calls do nothing.
// A DDV_ call right after a field's DDX_ checks the value taken. Texts are UTF-8.
//
// A refusal names the field: "<name>: enter ...", the name being the text of the label whose
// buddy the field is, else the field's object name. A number that cannot be read is refused
// with the prompt of the DDV_ that follows its DDX_ (a range says more than "a number"), or,
// with none, with the number prompt of its kind.
#include <cstdint>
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
    // True once a text was refused; a refusal still waiting for its field's DDV_ is shown now.
    bool Failed();
    // Shows prompt, selects the field's text for a new try and fails the exchange.
    void Refuse(QLineEdit* control, const std::string& prompt);

    // For the DDV_ calls: the field the last DDX_ exchanged, and the prompt of its unread
    // text, if any (taking it settles the refusal with the DDV_'s prompt instead).
    QLineEdit* LastField() const { return m_lastField; }
    bool TakeUnread();
    void SetLastField(QLineEdit* control) { m_lastField = control; }
    void SetUnread(const std::string& prompt) { m_unread = prompt; }

    const bool m_bSaveAndValidate;

private:
    bool m_failed = false;
    QLineEdit* m_lastField = nullptr;
    std::string m_unread;
};

void DDX_Text(CDataExchange& dx, QLineEdit* control, std::string& value);
void DDX_Text(CDataExchange& dx, QLabel* control, std::string& value);
// A multi-line edit: the member holds its lines joined by "\r\n", the form stored files and
// the profile have always held; the control itself works with "\n".
void DDX_Text(CDataExchange& dx, QPlainTextEdit* control, std::string& value);
// A number: shown with six significant digits; taken only when the text is a finite number
// (blanks around it allowed), else "<name>: enter a number." and the exchange fails with the
// member unchanged. A text still as it was shown leaves the member as it is, bit for bit.
void DDX_Text(CDataExchange& dx, QLineEdit* control, float& value);
// A whole number of digits only (blanks around allowed, no sign), up to 4294967295; else
// "<name>: enter a whole number.", the member unchanged.
void DDX_Text(CDataExchange& dx, QLineEdit* control, uint32_t& value);
// The checks of the value the field before took: "<name>: enter a number from <min> to
// <max>." and "<name>: enter a whole number from <min> to <max>.", also for a text that was
// no number at all.
void DDV_MinMaxFloat(CDataExchange& dx, float value, float minValue, float maxValue);
void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t minValue, uint32_t maxValue);
// At most count characters: the edit takes no more once shown; a longer value is refused
// with "<name>: enter at most <count> characters.".
void DDV_MaxChars(CDataExchange& dx, const std::string& value, int count);
// The name a refusal gives the field.
std::string FieldName(const QLineEdit* control);
// The finite number a text holds, blanks around it allowed; none for any other text.
bool ParseFiniteFloat(const std::string& text, float& value);
// A drop-down list's selection by index (-1 none).
void DDX_CBIndex(CDataExchange& dx, QComboBox* control, int& index);
// A check box: 1 checked, 0 not.
void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value);

} // namespace rvk::framework
