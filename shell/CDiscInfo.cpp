/*
 * Edits ten labelled values on private copies of the settings. OnInitDialog copies the settings
 * in, the data exchange moves the copies to and from the controls, and OnOK writes back only what
 * was unlocked or changed. Labels and values are guarded separately: LabelsUnlocked is set by the
 * password, Changed by an edit of a value or a click on a check box.
 */
#include "CDiscInfo.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPassword.h"
#include "framework/MessageBox.h"

using rvk::framework::CDataExchange;
using rvk::shell::kUserFieldCount;

CDiscInfo::CDiscInfo(rvk::shell::MainFrameSettings& settings, QWidget* parent)
    : CDialog(IDD, parent), m_settings(settings) {
    setObjectName("CDiscInfo");
    setWindowTitle("Disc Information");

    auto* grid = new QGridLayout;
    for (int i = 0; i < kUserFieldCount; ++i) {
        auto* label = new QLineEdit(this);
        label->setObjectName(QString("Label%1").arg(i));
        label->setReadOnly(true);
        label->setAlignment(Qt::AlignRight);
        label->setMaxLength(kMaxLabelChars);
        auto* value = new QPlainTextEdit(this);
        value->setObjectName(QString("Value%1").arg(i));
        value->setTabChangesFocus(true);
        value->setFixedHeight(value->fontMetrics().lineSpacing() * 2 + 12);
        auto* enable = new QCheckBox(this);
        enable->setObjectName(QString("Print%1").arg(i));
        m_labelBoxes[i] = label;
        m_valueEdits[i] = value;
        m_enableBoxes[i] = enable;

        // Fields 0-4 on the left, 5-9 on the right.
        const int row = i % 5, column = (i / 5) * 3;
        // Each field takes three grid columns. Field 7 has row 2 and column 3, so its label, value
        // and check box stand in columns 3, 4 and 5.
        grid->addWidget(label, row, column);
        grid->addWidget(value, row, column + 1);
        grid->addWidget(enable, row, column + 2);

        // The signal toggled follows the box however it changes, by the operator or by the data
        // exchange; clicked, used on the next line, comes only from the operator and so counts as
        // an edit.
        connect(enable, &QCheckBox::toggled, value, &QWidget::setEnabled);
        connect(enable, &QCheckBox::clicked, this, [this] { Changed = 1; });
        // Unlike clicked, textChanged also fires when the exchange fills the field, which is why
        // OnInitDialog has to reset Changed at its end.
        connect(value, &QPlainTextEdit::textChanged, this, [this] { Changed = 1; });
    }

    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("OK");
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("Cancel");
    m_editLabels = new QPushButton("Edit Labels", this);
    m_editLabels->setObjectName("EditLabels");
    // An auto-default button can be pressed by Enter while another control has the focus; none of
    // these three should be.
    for (auto* b : {m_ok, m_cancel, m_editLabels})
        b->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_editLabels, &QPushButton::clicked, this, [this] { OnEditLabels(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_editLabels);
    auto* layout = new QVBoxLayout(this);
    // Room above the fields for the two lines painted on the background.
    layout->setContentsMargins(11, 70, 11, 11);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(640, 360);
}

CDiscInfo::~CDiscInfo() = default;

bool CDiscInfo::OnInitDialog() {
    LabelsUnlocked = 0;
    // The controls work on these copies, so leaving by Cancel needs no undo.
    m_labels = m_settings.UserLabels;
    m_values = m_settings.UserValues;
    m_print = m_settings.UserPrint;
    for (auto* label : m_labelBoxes)
        label->setReadOnly(true);
    CDialog::OnInitDialog();
    // A box that is filled with the state it already has sends no toggled signal, so the enabling
    // of the value fields is set here explicitly.
    for (int i = 0; i < kUserFieldCount; ++i)
        m_valueEdits[i]->setEnabled(m_enableBoxes[i]->isChecked());
    // Filling the controls is not an edit.
    Changed = 0;
    return true;
}

void CDiscInfo::DoDataExchange(CDataExchange& dx) {
    for (int i = 0; i < kUserFieldCount; ++i) {
        rvk::framework::DDX_Text(dx, m_labelBoxes[i], m_labels[i]);
        rvk::framework::DDX_Text(dx, m_valueEdits[i], m_values[i]);
        rvk::framework::DDX_Check(dx, m_enableBoxes[i], m_print[i]);
    }
}

void CDiscInfo::OnEditLabels() {
    CPassword password(this);
    if (password.DoModal() == CPassword::kAccepted) {
        for (auto* label : m_labelBoxes)
            label->setReadOnly(false);
        m_labelBoxes[0]->setFocus();
        LabelsUnlocked = 1;
    } else {
        rvk::framework::AfxMessageBox("Cannot Change Labels", rvk::framework::MB_ICONSTOP);
    }
}

void CDiscInfo::OnOK() {
    // Must come first: it brings the text of the controls into the copies that are written back
    // below.
    UpdateData(true);
    if (LabelsUnlocked) {
        for (int i = 0; i < kUserFieldCount; ++i) {
            const QString label = QString::fromStdString(m_labels[i]);
            // The limit counts QString characters, not bytes, so a label with non-ASCII letters
            // may take more than 63 bytes in the settings.
            m_settings.UserLabels[i] = label.left(kMaxLabelChars).toStdString();
        }
    }
    if (Changed) {
        m_settings.UserValues = m_values;
        m_settings.UserPrint = m_print;
    }
    EndDialog(rvk::framework::IDOK);
}

void CDiscInfo::paintEvent(QPaintEvent* event) {
    CDialog::paintEvent(event);
    QPainter painter(this);
    painter.setBackgroundMode(Qt::TransparentMode);
    const int width = rect().width(), height = rect().height();
    auto centred = [&](const char* text, int pointSize, int top) {
        QFont font("Arial");
        font.setPointSize(pointSize);
        painter.setFont(font);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        // drawText takes the baseline, so the ascent is added to place the top of the text at the
        // given height. With a height of 360 the two lines begin at 18 and 36, within the margin
        // of 70.
        painter.drawText((width - textWidth) / 2, top + painter.fontMetrics().ascent(), text);
    };
    centred("Enter Disc Info", 14, height / 20);
    centred("Check the Box to Enable a Field", 10, height / 10);
}
