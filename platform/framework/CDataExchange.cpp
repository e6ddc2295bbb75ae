/*
 * Moves values between dialog controls and variables, in the direction that m_bSaveAndValidate
 * gives, and checks them on the way back. Each DDV check works on the last edit field, so it must
 * directly follow that field's DDX call. A number that cannot be read is not refused at once: its
 * prompt waits, so that a range check can refuse the field with a fuller message. Once a field is
 * refused, the later exchanges do nothing.
 */
#include "framework/CDataExchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "framework/MessageBox.h"
#include "framework/TextFormat.h"

namespace rvk::framework {

void DDX_Text(CDataExchange& dx, QLineEdit* control, std::string& value) {
    if (dx.Failed()) return;
    dx.SetLastField(control);
    if (dx.m_bSaveAndValidate)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

// Does not set the last field: a label takes no input, so a check after it would still apply to
// the edit field before.
void DDX_Text(CDataExchange& dx, QLabel* control, std::string& value) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

void DDX_Text(CDataExchange& dx, QPlainTextEdit* control, std::string& value) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate) {
        QString text = control->toPlainText();
        // The control separates lines with \n alone and the value with \r\n, so "a\nb" is saved as
        // "a\r\nb" and turned back when shown.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        value = text.toStdString();
    } else {
        QString text = QString::fromStdString(value);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        control->setPlainText(text);
    }
}

namespace {
// Numbers are read and written in the C locale, whatever the user's.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return c;
}
// A float as the field shows it, in the C locale as it is read.
std::string ShownFloat(float value) {
    // uselocale changes only the calling thread's locale, and the old one must be restored before
    // returning.
    const locale_t old = uselocale(CLocale());
    std::string text = Format("%.6g", double(value));
    uselocale(old);
    return text;
}
} // namespace

// The whole text must be one number, with only blanks around it: "1,5" fails at the comma in every
// user locale.
bool ParseFiniteFloat(const std::string& text, float& value) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    const double parsed = strtod_l(begin, &end, CLocale());
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // "inf", "nan" and numbers beyond a float's range would reach the settings and the
    // measurement as values that compare as nothing else does.
    if (*end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 3.402823466e38) return false;
    value = float(parsed);
    return std::isfinite(value);
}

// More than a query: a prompt still waiting is shown here and the field refused, since no range
// check took it. The prompt is cleared first, so it appears only once.
bool CDataExchange::Failed() {
    if (!m_failed && !m_unread.empty() && m_lastField) {
        const std::string prompt = m_unread;
        m_unread.clear();
        Refuse(m_lastField, prompt);
    }
    return m_failed;
}

// Drops the waiting prompt and tells whether there was one, so the caller must then refuse the
// field itself.
bool CDataExchange::TakeUnread() {
    if (m_unread.empty()) return false;
    m_unread.clear();
    return true;
}

void CDataExchange::Refuse(QLineEdit* control, const std::string& prompt) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    control->setFocus();
    control->selectAll();
    Fail();
}

// Uses the label whose buddy is the control, without its shortcut mark: "&Width" gives "Width".
// Without such a label the object name serves.
std::string FieldName(const QLineEdit* control) {
    if (const QWidget* window = control->window())
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == control)
                return label->text().remove(QLatin1Char('&')).toStdString();
    return control->objectName().toStdString();
}

namespace {

// The start of a number exchange: false when nothing is to be read (loading, or the exchange
// already refused a field).
bool BeginField(CDataExchange& dx, QLineEdit* control) {
    // Must come before SetLastField: a waiting prompt belongs to the previous field, and would
    // otherwise be reported against this one.
    if (dx.Failed()) return false;
    dx.SetLastField(control);
    return dx.m_bSaveAndValidate;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Digits only, blanks around allowed, within 32 bits.
bool ParseUnsigned(const std::string& text, uint32_t& value) {
    const char* p = SkipBlanks(text.c_str());
    uint64_t parsed = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        parsed = parsed * 10 + uint64_t(*p - '0');
        // Checked at every digit, so the 64-bit sum cannot wrap however long the text is:
        // 4294967296 fails at its last digit.
        if (parsed > UINT32_MAX) return false;
    }
    if (p == digits || *SkipBlanks(p) != '\0') return false;
    value = uint32_t(parsed);
    return true;
}

// A range check after its field's exchange: an unread text or a value outside is refused.
void CheckRange(CDataExchange& dx, bool inside, const std::string& what) {
    if (!dx.m_bSaveAndValidate || !dx.LastField()) return;
    // Taken before Failed is called, which would show the plain prompt. For "abc" and a range of 0
    // to 1 the user sees only "enter a number from 0 to 1". The unread flag counts even if inside
    // is true, because value then still holds the old number.
    const bool unread = dx.TakeUnread();
    if (dx.Failed() || (!unread && inside)) return;
    dx.Refuse(dx.LastField(), FieldName(dx.LastField()) + ": enter " + what + ".");
}

} // namespace

void DDX_Text(CDataExchange& dx, QLineEdit* control, float& value) {
    // Made from the old value before anything is read, so when saving, value must still hold what
    // the field was filled with.
    const std::string shown = ShownFloat(value);
    if (!BeginField(dx, control)) {
        if (!dx.m_bSaveAndValidate && !dx.Failed()) control->setText(QString::fromStdString(shown));
        return;
    }
    const std::string text = control->text().toStdString();
    // A text left as it was shown gives the value back whole, not cut to six digits.
    if (text == shown) return;
    float parsed = 0;
    if (ParseFiniteFloat(text, parsed))
        value = parsed;
    else
        dx.SetUnread(FieldName(control) + ": enter a number.");
}

void DDX_Text(CDataExchange& dx, QLineEdit* control, uint32_t& value) {
    if (!BeginField(dx, control)) {
        if (!dx.m_bSaveAndValidate && !dx.Failed()) control->setText(QString::number(value));
        return;
    }
    uint32_t parsed = 0;
    if (ParseUnsigned(control->text().toStdString(), parsed))
        value = parsed;
    else
        dx.SetUnread(FieldName(control) + ": enter a whole number.");
}

void DDV_MinMaxFloat(CDataExchange& dx, float value, float minValue, float maxValue) {
    CheckRange(dx, value >= minValue && value <= maxValue,
               Format("a number from %g to %g", double(minValue), double(maxValue)));
}

void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t minValue, uint32_t maxValue) {
    CheckRange(dx, value >= minValue && value <= maxValue,
               Format("a whole number from %u to %u", minValue, maxValue));
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, int count) {
    QLineEdit* field = dx.LastField();
    if (!field || dx.Failed()) return;
    if (!dx.m_bSaveAndValidate) {
        field->setMaxLength(count);
        return;
    }
    // Counts the characters of the QString, as setMaxLength does, and not the UTF-8 bytes: an
    // accented letter may take two bytes but counts once.
    if (QString::fromStdString(value).size() > count)
        dx.Refuse(field, FieldName(field) + Format(": enter at most %d characters.", count));
}

void DDX_CBIndex(CDataExchange& dx, QComboBox* control, int& index) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate)
        index = control->currentIndex();
    else
        control->setCurrentIndex(index >= 0 && index < control->count() ? index : -1);
}

// Any value but 0 shows as checked and is saved as 1, so a 2 does not survive the round trip.
void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate)
        value = control->isChecked() ? 1 : 0;
    else
        control->setChecked(value != 0);
}

} // namespace rvk::framework
