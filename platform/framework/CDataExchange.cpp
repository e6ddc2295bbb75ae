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
    if (dx.m_bSaveAndValidate)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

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
} // namespace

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

void DDX_Text(CDataExchange& dx, QLineEdit* control, float& value) {
    if (dx.Failed()) return;
    if (!dx.m_bSaveAndValidate) {
        control->setText(QString::fromStdString(Format("%.6g", double(value))));
        return;
    }
    const std::string text = control->text().toStdString();
    // A text left as it was shown gives the value back whole, not cut to six digits.
    if (text == Format("%.6g", double(value))) return;
    float parsed = 0;
    if (!ParseFiniteFloat(text, parsed)) {
        AfxMessageBox(kEnterNumberPrompt, MB_ICONEXCLAMATION);
        control->setFocus();
        control->selectAll();
        dx.Fail();
        return;
    }
    value = parsed;
}

void DDX_CBIndex(CDataExchange& dx, QComboBox* control, int& index) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate)
        index = control->currentIndex();
    else
        control->setCurrentIndex(index >= 0 && index < control->count() ? index : -1);
}

void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value) {
    if (dx.Failed()) return;
    if (dx.m_bSaveAndValidate)
        value = control->isChecked() ? 1 : 0;
    else
        control->setChecked(value != 0);
}

} // namespace rvk::framework
