/*
 * Lays out a window of twenty read-only fields, five rows by two columns for CD and the same for
 * DVD, and heads each column with the track or band it belongs to. The constructor leaves the
 * headings empty; OnInitDialog fills them from Headings, so the reference disc is read when the
 * dialog is initialised, not when it is constructed. Closing goes from OnCancel through the
 * destruction of the window to PostNcDestroy, which tells the owner first and only then lets the
 * object go.
 */
#include "CCalResult.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CRVKApp.h"

namespace {

// One group: a heading over each of its two columns, five rows of read-only fields.
QGroupBox* ResultGroup(QWidget* parent, const char* title, const char* const (&rows)[5],
                       int firstColumnId, int secondColumnId, QLabel*& firstHeading,
                       QLabel*& secondHeading) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    // Both headings go back through the reference parameters, because the constructor keeps them
    // in m_headings; the fields are reached by object name instead.
    firstHeading = new QLabel(group);
    secondHeading = new QLabel(group);
    grid->addWidget(firstHeading, 0, 1, Qt::AlignHCenter);
    grid->addWidget(secondHeading, 0, 2, Qt::AlignHCenter);
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(rows[row], group), row + 1, 0);
        for (int column = 0; column < 2; ++column) {
            auto* field = new QLineEdit(group);
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
            // The object name is the control id in decimal, counted down the column: Beta (row 3)
            // in the second CD column is 1157 + 3 = 1160.
            field->setObjectName(QString::number((column ? secondColumnId : firstColumnId) + row));
            grid->addWidget(field, row + 1, column + 1);
        }
    }
    return group;
}

} // namespace

CCalResult::CCalResult(QWidget* parent) : CDialog(IDD, parent) {
    setObjectName("CCalResult");
    setWindowTitle("Analog Calibration");
    static const char* const kCdRows[5] = {"REF", "I11", "I3", "Beta", "Jitter"};
    static const char* const kDvdRows[5] = {"REF", "I14", "I3", "Beta", "Jitter"};
    auto* groups = new QHBoxLayout;
    groups->addWidget(ResultGroup(this, "CD", kCdRows, IDC_CD_FIRST_PASS, IDC_CD_SECOND_PASS,
                                  m_headings[0], m_headings[1]));
    groups->addWidget(ResultGroup(this, "DVD", kDvdRows, IDC_DVD_FIRST_PASS, IDC_DVD_SECOND_PASS,
                                  m_headings[2], m_headings[3]));
    auto* close = new QPushButton("Close", this);
    close->setObjectName("Close");
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
}

CCalResult::~CCalResult() = default;

// Starts from the default headings and replaces at most one of them. Value 3 gives "Trk 23", "Trk
// 29", "Band 3", "Band 6"; a value outside 1 to 4 keeps all four defaults.
std::array<std::string, 4> CCalResult::Headings(int calibrationDisc) {
    std::array<std::string, 4> headings{"Trk 20", "Trk 29", "Band 3", "Band 6"};
    switch (calibrationDisc) {
    case 1: // Z6
        headings[0] = "Trk 6";
        break;
    case 2: // RM-3, beta
        headings[1] = "Trk 26";
        break;
    case 3: // RM-3, I11
        headings[0] = "Trk 23";
        break;
    case 4: // WX-2
        headings[0] = "Trk 4";
        break;
    default:
        break;
    }
    return headings;
}

std::array<std::string, 4> CCalResult::ShownHeadings() const {
    std::array<std::string, 4> shown;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i] = m_headings[i]->text().toStdString();
    return shown;
}

bool CCalResult::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::array<std::string, 4> headings = Headings(theApp.CommandLine.CalibrationDisc);
    for (size_t i = 0; i < headings.size(); ++i)
        m_headings[i]->setText(QString::fromStdString(headings[i]));
    return true;
}

// The dialog is modeless, so the window is destroyed rather than a modal loop ended.
void CCalResult::OnCancel() {
    DestroyWindow();
}

void CCalResult::PostNcDestroy() {
    if (OnDestroyed) OnDestroyed();
    // The call may come from the dialog's own Close button.
    deleteLater();
}
