/*
 * Carries fourteen analog limits between the settings and a Preferences page, using one table that
 * pairs each page member with its setting and its conversion. Load fills the members and keeps a
 * copy of the limits, the data exchange moves five members to and from edits, and Store converts
 * all fourteen back against that copy. Load therefore has to run before the page is shown and
 * before Store.
 */
#include "CAnalogAlarms.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "MainFrameSettings.h"

using rvk::framework::CDataExchange;
using rvk::measure::AlarmLimits;
using rvk::shell::LimitForm;

namespace {

using P = CAnalogAlarms;
using A = AlarmLimits;

// One row of the table. Pointers to members let Load and Store handle all limits in a single loop,
// and form tells PagePlain and PageComparison which conversion the pair needs.
struct Limit {
    float P::*page;
    float A::*setting;
    LimitForm form;
};

// The exchanged five first, in the order of m_fields.
constexpr Limit kLimits[14] = {
    {&P::MINI11, &A::MINI11, LimitForm::Min001},
    {&P::MINCI3, &A::MINCI3, LimitForm::Min001},
    {&P::MINBETACD, &A::MINBETACD, LimitForm::Min01},
    {&P::MINREFCD, &A::MINREFCD, LimitForm::Min01},
    {&P::MAXBETA, &A::MAXBETA, LimitForm::Max},
    {&P::PKFE, &A::PKFE, LimitForm::Max},
    {&P::PKTE, &A::PKTE, LimitForm::Max},
    {&P::PKJITTER, &A::PKJITTER, LimitForm::Max},
    {&P::MINI14, &A::MINI14, LimitForm::Min001},
    {&P::MINDI3, &A::MINDI3, LimitForm::Min001},
    {&P::MINBETADVD, &A::MINBETADVD, LimitForm::Min01},
    {&P::MINREFD5, &A::MINREFD5, LimitForm::Min01},
    {&P::MINDLI3, &A::MINDLI3, LimitForm::Min001},
    {&P::MINREFD9, &A::MINREFD9, LimitForm::Min01},
};

// A labelled edit, named prefix + label ("DVD Min REF" beside the CD "Min REF").
QLineEdit* AddField(QWidget* owner, QFormLayout* form, const QString& prefix, const char* label) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(prefix + label);
    auto* text = new QLabel(label, owner);
    text->setBuddy(edit);
    form->addRow(text, edit);
    return edit;
}

} // namespace

CAnalogAlarms::CAnalogAlarms(QWidget* parent) : CPropertyPage(IDD, parent) {
    setObjectName("CAnalogAlarms");
    setWindowTitle("Analog Alarm Settings");
    auto* shown = new QFormLayout;
    // The visible edits take slots 0 to 3, so the labels must keep the order of the first four
    // rows of kLimits.
    int field = 0;
    for (const char* label : {"Min I11", "Min I3", "Min Beta", "Min REF"})
        m_fields[size_t(field++)] = AddField(this, shown, "", label);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(shown);
    auto hiddenGroup = [&](const char* title, std::initializer_list<const char*> labels) {
        auto* group = new QGroupBox(title, this);
        auto* form = new QFormLayout(group);
        QLineEdit* last = nullptr;
        for (const char* label : labels)
            last = AddField(group, form, QString(title) + " ", label);
        group->hide();
        group->setEnabled(false);
        layout->addWidget(group);
        return last;
    };
    // Max Beta must stay last in this list: the helper returns the last edit it made, and slot 4
    // is exchanged with MAXBETA. The edits of the other two groups are not kept, so nothing fills
    // them.
    m_fields[4] = hiddenGroup("All", {"Max FE", "Max TE", "Max Jitter", "Max Beta"});
    hiddenGroup("DVD", {"Min I14", "Min I3", "Min Beta", "Min REF"});
    hiddenGroup("Dual Layer", {"Min DI3", "Min REF"});
    layout->addWidget(new QLabel("Enter the maximum value allowed for each parameter", this));
    // textEdited fires for the user's typing but not for setText, so filling the page does not
    // mark it modified.
    for (QLineEdit* edit : m_fields)
        connect(edit, &QLineEdit::textEdited, this, [this] { OnFieldEdited(); });
}

CAnalogAlarms::~CAnalogAlarms() = default;

void CAnalogAlarms::Load(const AlarmLimits& limits) {
    m_loaded = limits;
    for (const Limit& l : kLimits)
        this->*l.page = rvk::shell::PagePlain(limits.*l.setting, l.form);
}

void CAnalogAlarms::Store(AlarmLimits& limits) const {
    // Members without an edit still hold what Load gave them, so they compare as unchanged and get
    // their loaded limit back.
    for (const Limit& l : kLimits)
        limits.*l.setting = rvk::shell::PageComparison(this->*l.page, m_loaded.*l.setting, l.form);
}

void CAnalogAlarms::DoDataExchange(CDataExchange& dx) {
    // The index picks the edit and the table row together: 2 joins Min Beta with MINBETACD, and 4
    // joins Max Beta with MAXBETA.
    for (size_t i = 0; i < m_fields.size(); ++i)
        rvk::framework::DDX_Text(dx, m_fields[i], this->*kLimits[i].page);
}

void CAnalogAlarms::OnFieldEdited() {
    Modified = 1;
    SetModified(true);
}
