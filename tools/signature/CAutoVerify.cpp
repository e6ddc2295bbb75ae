/*
 * Asks for the expected signature in a small modal dialog that edits the caller's string in place.
 * The constructor builds the controls and binds the string, OnInitDialog shows its present value,
 * and OnOK writes the edited text back before the dialog ends. The string is held by reference, so
 * it must outlive the dialog.
 */
#include "CAutoVerify.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/MessageBox.h"

namespace fw = rvk::framework;

CAutoVerify::CAutoVerify(std::string& expected, QWidget* parent)
    : fw::CDialog(IDD, parent), m_expected(expected) {
    setObjectName("CAutoVerify");
    setWindowTitle("Validate Varnet Signature");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter Varnet signature:", this));
    m_signature = new QLineEdit(this);
    m_signature->setObjectName(QString::number(IDC_SIGNATURE));
    m_signature->setMinimumWidth(330);
    layout->addWidget(m_signature);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel");
    // Both buttons go through the dialog's own handlers, so OK reaches the override below instead
    // of closing the dialog directly.
    QObject::connect(buttons, &QDialogButtonBox::accepted, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, [this] { OnCancel(); });
    layout->addWidget(buttons);
}

CAutoVerify::~CAutoVerify() = default;

bool CAutoVerify::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    m_signature->setText(QString::fromStdString(m_expected));
    m_signature->setFocus();
    return true;
}

void CAutoVerify::OnOK() {
    // Stored before the test for empty text, so confirming an empty field clears the caller's
    // string even though the result is IDCANCEL.
    m_expected = m_signature->text().toStdString();
    EndDialog(m_expected.empty() ? fw::IDCANCEL : fw::IDOK);
}
