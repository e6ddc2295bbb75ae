#include "framework/CDataExchange.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace rvk::framework {

void DDX_Text(CDataExchange& dx, QLineEdit* control, std::string& value) {
    if (dx.m_bSaveAndValidate)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

void DDX_Text(CDataExchange& dx, QLabel* control, std::string& value) {
    if (dx.m_bSaveAndValidate)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

void DDX_Text(CDataExchange& dx, QPlainTextEdit* control, std::string& value) {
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

void DDX_Check(CDataExchange& dx, QAbstractButton* control, int& value) {
    if (dx.m_bSaveAndValidate)
        value = control->isChecked() ? 1 : 0;
    else
        control->setChecked(value != 0);
}

} // namespace rvk::framework
