/*
 * Lets the user edit the highest error rates and counts allowed: seven rows of average, peak and
 * ten-second peak, then two totals and a grade letter. Tables of pointers to members, parallel to
 * the row names, let one index reach an edit, its page member and its limit. Load converts the
 * limits to plain values and keeps a copy, the data exchange checks what was typed, and Store
 * converts back, using the copy to return untouched limits as they were.
 */
#include "CC1C2Alarms.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cctype>

#include "MainFrameSettings.h"

using rvk::framework::CDataExchange;
using rvk::measure::AlarmLimits;
using rvk::shell::LimitForm;

namespace {

using P = CC1C2Alarms;
using A = AlarmLimits;

// Fixes the row order for all the seven-entry tables below and for the edit arrays. Index 4 means
// E12 in each, so a row that is moved or added has to change in all of them together.
constexpr const char* kRows[7] = {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"};
constexpr float P::*kAverages[7] = {&P::AVBLER, &P::AVE11, &P::AVE21, &P::AVE31,
                                    &P::AVE12,  &P::AVE22, &P::AVE32};
constexpr float A::*kAverageLimits[7] = {&A::AVBLER, &A::AVE11, &A::AVE21, &A::AVE31,
                                         &A::AVE12,  &A::AVE22, &A::AVE32};
constexpr uint32_t P::*kPeaks[7] = {&P::PKBLER, &P::PKE11, &P::PKE21, &P::PKE31,
                                    &P::PKE12,  &P::PKE22, &P::PKE32};
// The settings hold signed counts and the page unsigned ones, so they pass through PlainCount and
// CountBack instead of being copied.
constexpr int32_t A::*kPeakLimits[7] = {&A::PKBLER, &A::PKE11, &A::PKE21, &A::PKE31,
                                        &A::PKE12,  &A::PKE22, &A::PKE32};
constexpr float P::*kPeaks10[7] = {&P::PK10BLER, &P::PK10E11, &P::PK10E21, &P::PK10E31,
                                   &P::PK10E12,  &P::PK10E22, &P::PK10E32};
constexpr float A::*kPeak10Limits[7] = {&A::PK10BLER, &A::PK10E11, &A::PK10E21, &A::PK10E31,
                                        &A::PK10E12,  &A::PK10E22, &A::PK10E32};
constexpr uint32_t P::*kTotals[2] = {&P::TOTE22, &P::TOTE32};
constexpr int32_t A::*kTotalLimits[2] = {&A::TOTE22, &A::TOTE32};

// A count's plain value; a limit below 1 (never loaded so) shows as 0.
uint32_t PlainCount(int32_t comparison) {
    // A stored limit is one above the highest count allowed, so 221 shows as 220. Testing the sign
    // first keeps a negative limit from turning into a huge unsigned number.
    return comparison > 0 ? uint32_t(comparison - 1) : 0;
}

// An unchanged value returns the loaded limit itself. That matters below 1: a loaded -5 shows as
// 0, and 0 then gives back -5 rather than 1. A changed value goes up by one, 220 to 221, so plain
// may be at most 2147483646 for the result to fit.
int32_t CountBack(uint32_t plain, int32_t loaded) {
    return plain == PlainCount(loaded) ? loaded : int32_t(plain + 1);
}

} // namespace

CC1C2Alarms::CC1C2Alarms(QWidget* parent) : CPropertyPage(IDD, parent) {
    setObjectName("CC1C2Alarms");
    setWindowTitle("C1C2 Alarm Settings");
    auto* grid = new QGridLayout;
    // One labelled edit, named as labelled; made in the order the Tab key visits them.
    auto add = [&](const QString& label, int row, int column) {
        auto* text = new QLabel(label, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(label);
        text->setBuddy(edit);
        // Each logical column takes two grid columns, label then edit, so column 2 lies in grid
        // columns 4 and 5.
        grid->addWidget(text, row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        connect(edit, &QLineEdit::textEdited, this, [this] { OnFieldEdited(); });
        return edit;
    };
    const char* const kColumns[3] = {"Av ", "Pk ", "10s Pk "};
    std::array<QLineEdit*, 7>* const columns[3] = {&m_averages, &m_peaks, &m_peaks10};
    // The column is the outer loop, so the Tab key runs down all averages before it reaches the
    // peaks.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 7; ++row)
            (*columns[column])[size_t(row)] =
                add(QString(kColumns[column]) + kRows[row], row, column);
    // Row 7 is the first one free below the seven rows numbered 0 to 6.
    m_totals[0] = add("Tot E22", 7, 0);
    m_totals[1] = add("Tot E32", 7, 1);
    m_grade = add("GRADE", 7, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Enter the maximum value allowed for each parameter", this));
}

CC1C2Alarms::~CC1C2Alarms() = default;

void CC1C2Alarms::Load(const AlarmLimits& limits) {
    m_loaded = limits;
    for (size_t i = 0; i < 7; ++i) {
        this->*kAverages[i] = rvk::shell::PagePlain(limits.*kAverageLimits[i], LimitForm::Max);
        this->*kPeaks[i] = PlainCount(limits.*kPeakLimits[i]);
        this->*kPeaks10[i] = rvk::shell::PagePlain(limits.*kPeak10Limits[i], LimitForm::Max);
    }
    for (size_t i = 0; i < 2; ++i)
        this->*kTotals[i] = PlainCount(limits.*kTotalLimits[i]);
    // A zero character means no grade. It is turned into an empty string because a string made
    // from it would have length 1.
    GRADE = limits.GRADE[0] ? std::string(1, limits.GRADE[0]) : std::string();
}

void CC1C2Alarms::Store(AlarmLimits& limits) const {
    const AlarmLimits& was = m_loaded;
    for (size_t i = 0; i < 7; ++i) {
        limits.*kAverageLimits[i] =
            rvk::shell::PageComparison(this->*kAverages[i], was.*kAverageLimits[i], LimitForm::Max);
        limits.*kPeakLimits[i] = CountBack(this->*kPeaks[i], was.*kPeakLimits[i]);
        limits.*kPeak10Limits[i] =
            rvk::shell::PageComparison(this->*kPeaks10[i], was.*kPeak10Limits[i], LimitForm::Max);
    }
    for (size_t i = 0; i < 2; ++i)
        limits.*kTotalLimits[i] = CountBack(this->*kTotals[i], was.*kTotalLimits[i]);
    // One edit serves both grades: its letter is written to each, while Load reads GRADE alone. An
    // empty field writes zero, which Load takes as no grade.
    limits.GRADE[0] = limits.DVDGRADE[0] = GRADE.empty() ? 0 : GRADE[0];
}

void CC1C2Alarms::DoDataExchange(CDataExchange& dx) {
    using namespace rvk::framework;
    // Each range check directly follows the exchange of its own edit, as MFC-style exchange
    // requires, so that a refusal points at the right field.
    for (size_t i = 0; i < 7; ++i) {
        DDX_Text(dx, m_averages[i], this->*kAverages[i]);
        DDV_MinMaxFloat(dx, this->*kAverages[i], 0, kMaxRate);
    }
    for (size_t i = 0; i < 7; ++i) {
        DDX_Text(dx, m_peaks[i], this->*kPeaks[i]);
        DDV_MinMaxUInt(dx, this->*kPeaks[i], 0, kMaxCount);
    }
    for (size_t i = 0; i < 7; ++i) {
        DDX_Text(dx, m_peaks10[i], this->*kPeaks10[i]);
        DDV_MinMaxFloat(dx, this->*kPeaks10[i], 0, kMaxRate);
    }
    for (size_t i = 0; i < 2; ++i) {
        DDX_Text(dx, m_totals[i], this->*kTotals[i]);
        DDV_MinMaxUInt(dx, this->*kTotals[i], 0, kMaxTotal);
    }
    // The letter goes through a local copy, so GRADE keeps its old value if the new one is
    // refused.
    std::string grade = GRADE;
    DDX_Text(dx, m_grade, grade);
    DDV_MaxChars(dx, grade, 1);
    // When the page is being filled the work ends here, and after an earlier refusal a second
    // message would be out of place.
    if (!dx.m_bSaveAndValidate || dx.Failed()) return;
    // A letter below A would fail every disc and one past F never alarm: A to F or none.
    if (grade.size() == 1) grade[0] = char(std::toupper(static_cast<unsigned char>(grade[0])));
    // "c" has become "C" by now and passes, "G" is refused, and an empty field is accepted as no
    // grade.
    if (!grade.empty() && (grade[0] < 'A' || grade[0] > 'F')) {
        dx.Refuse(m_grade, kGradePrompt);
        return;
    }
    GRADE = grade;
}

void CC1C2Alarms::OnFieldEdited() {
    Modified = 1;
    SetModified(true);
}
