/*
 * Shows the offset and gain pairs of five CD channels in edits and moves them to and from Values
 * when the framework exchanges data. The constructor builds the rows and connects the edits,
 * DoDataExchange maps row to channel through kPageChannels, and a keystroke raises Modified for
 * the apply step.
 */
#include "CCalibrate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using rvk::framework::CDataExchange;

namespace {

// The edits of a group's rows under the headings "Offset" and "Gain"; objects named after
// the group and row ("CD REF", "CD REF Offset", "CD REF Gain").
void AddRows(QGroupBox* group, const char* const (&rows)[5], QLineEdit* (&offsets)[5],
             QLineEdit* (&gains)[5]) {
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("Offset", group), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel("Gain", group), 0, 2, Qt::AlignHCenter);
    const QString prefix = group->title() + " ";
    for (int row = 0; row < 5; ++row) {
        auto* label = new QLabel(rows[row], group);
        label->setObjectName(prefix + rows[row]);
        offsets[row] = new QLineEdit(group);
        gains[row] = new QLineEdit(group);
        offsets[row]->setObjectName(prefix + rows[row] + " Offset");
        gains[row]->setObjectName(prefix + rows[row] + " Gain");
        grid->addWidget(label, row + 1, 0);
        grid->addWidget(offsets[row], row + 1, 1);
        grid->addWidget(gains[row], row + 1, 2);
    }
}

} // namespace

CCalibrate::CCalibrate(QWidget* parent) : CPropertyPage(IDD, parent) {
    setObjectName("CCalibrate");
    setWindowTitle("Analog Calibration");
    static const char* const kCdRows[5] = {"REF", "I11", "I3", "Beta", "Jitter"};
    static const char* const kDvdRows[5] = {"REF", "I14", "I3", "Beta", "Jitter"};
    auto* cd = new QGroupBox("CD", this);
    QLineEdit* offsets[5];
    QLineEdit* gains[5];
    AddRows(cd, kCdRows, offsets, gains);
    for (int row = 0; row < 5; ++row) {
        m_offsets[size_t(row)] = offsets[row];
        m_gains[size_t(row)] = gains[row];
        // The signal is textEdited because it comes from typing and not from setText: filling the
        // page from Values must not mark it modified.
        for (QLineEdit* edit : {offsets[row], gains[row]})
            connect(edit, &QLineEdit::textEdited, this, [this] { OnFieldEdited(); });
    }
    // The Jitter row is not calibrated from the page.
    for (QWidget* w : cd->findChildren<QWidget*>())
        if (w->objectName().startsWith("CD Jitter")) w->hide();
    // The DVD calibration is not entered here: its group is hidden and never exchanged.
    auto* dvd = new QGroupBox("DVD", this);
    // Reuses the local arrays and overwrites the CD pointers in them, so the loop above must have
    // copied those into the members before this call.
    AddRows(dvd, kDvdRows, offsets, gains);
    dvd->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cd);
    layout->addWidget(dvd);
    layout->addWidget(new QLabel("Enter values from test sheet", this));
}

CCalibrate::~CCalibrate() = default;

void CCalibrate::DoDataExchange(CDataExchange& dx) {
    for (size_t row = 0; row < kPageChannels.size(); ++row) {
        // A reference into Values, so the exchange works in both directions on the stored pair.
        // Row 2, for example, reads and writes the pair of CalCdI3.
        rvk::measure::CalibrationPair& pair = Values[kPageChannels[row]];
        DDX_Text(dx, m_offsets[row], pair.offset);
        DDX_Text(dx, m_gains[row], pair.gain);
    }
}

void CCalibrate::OnFieldEdited() {
    // Modified is what the apply step tests and clears; SetModified tells the property page
    // framework.
    Modified = 1;
    SetModified(true);
}
