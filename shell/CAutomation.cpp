/*
 * Offers the automation and printing choices as check boxes and one list, greying those that do
 * not apply at the moment. The owner sets the public members first; OnInitDialog derives the
 * enabled states from them, the data exchange copies the choices both ways, and the user's clicks
 * mark the page modified. Greying leaves a box's mark alone, so a disabled choice is still
 * exchanged.
 */
#include "CAutomation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using rvk::framework::CDataExchange;

namespace {
// The one LoaderModel value for which Shake Disc can be enabled.
constexpr int kShakingModel = 3;

// The caption doubles as the object name, so rewording a caption also changes the name by which
// the box is found.
QCheckBox* NewCheck(QWidget* parent, const char* text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(text);
    return box;
}
} // namespace

CAutomation::CAutomation(QWidget* parent) : CPropertyPage(IDD, parent) {
    setObjectName("CAutomation");
    setWindowTitle("Automation");
    m_automation = NewCheck(this, "Enable Automation");
    m_prompt = NewCheck(this, "Prompt for Filename");
    m_shake = NewCheck(this, "Shake Disc");
    m_noReject = NewCheck(this, "Disable Reject");
    auto* print = new QGroupBox("AutoPrint", this);
    m_printEnable = NewCheck(print, "Enable AutoPrint");
    m_allCharts = NewCheck(print, "All Charts");
    m_summary = NewCheck(print, "Summary");
    m_summary->setObjectName("AutoPrint Summary"); // the Settings page has a "Summary" too
    m_errorView = NewCheck(print, "Error View");
    m_analogView = NewCheck(print, "Analog View");
    m_maxPages = new QComboBox(print);
    m_maxPages->setObjectName("Max. Pages");
    // The order fixes the stored index: "1" is 0 and "2" is 1.
    m_maxPages->addItems({"1", "2"});
    auto* pages = new QHBoxLayout;
    pages->addWidget(new QLabel("Max. Pages", print));
    pages->addWidget(m_maxPages);
    auto* printLayout = new QVBoxLayout(print);
    for (QCheckBox* box : {m_printEnable, m_allCharts, m_summary, m_errorView, m_analogView})
        printLayout->addWidget(box);
    printLayout->addLayout(pages);
    printLayout->addWidget(new QLabel("Select what to print", print));
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {m_automation, m_prompt, m_shake, m_noReject})
        layout->addWidget(box);
    layout->addWidget(print);

    // clicked, like activated on the list below, comes from the user's action and not from setting
    // a state in code, so loading the page does not count as a change.
    for (QCheckBox* box :
         {m_prompt, m_shake, m_noReject, m_allCharts, m_summary, m_errorView, m_analogView})
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(m_maxPages, &QComboBox::activated, this, [this] { Changed(); });
    // Uses the new state passed by the signal, because the member Automation keeps its old value
    // until the next exchange. With a loader of model 2 the box stays grey even when automation is
    // ticked.
    connect(m_automation, &QCheckBox::clicked, this, [this](bool checked) {
        Changed();
        EnableShakeDisc(checked && LoaderPresent && LoaderModel == kShakingModel);
    });
    // Has its own handler because it also decides whether the four print choices can be clicked.
    connect(m_printEnable, &QCheckBox::clicked, this, [this] {
        Changed();
        EnablePrintBoxes();
    });
}

CAutomation::~CAutomation() = default;

// Changes only whether the box can be clicked; its mark and the member Shake stay as they are.
void CAutomation::EnableShakeDisc(bool enable) {
    m_shake->setEnabled(enable);
}

bool CAutomation::IsShakeDiscEnabled() const {
    return m_shake->isEnabled();
}

bool CAutomation::OnInitDialog() {
    // Works from the members, which the owner has already set, so it does not have to wait for the
    // boxes to be filled.
    const bool loaderUsed = Automation && LoaderPresent;
    m_noReject->setEnabled(loaderUsed);
    m_shake->setEnabled(loaderUsed && LoaderModel == kShakingModel);
    const bool shown = CPropertyPage::OnInitDialog();
    // Has to follow the base class call: it reads the mark of Enable AutoPrint, which is right
    // only once the members have been copied into the boxes.
    EnablePrintBoxes();
    m_automation->setFocus();
    return shown;
}

void CAutomation::DoDataExchange(CDataExchange& dx) {
    DDX_Check(dx, m_automation, Automation);
    DDX_Check(dx, m_prompt, AutoSavePrompt);
    DDX_Check(dx, m_shake, Shake);
    DDX_Check(dx, m_noReject, NoReject);
    DDX_Check(dx, m_printEnable, AutoPrintEnable);
    DDX_Check(dx, m_allCharts, AutoPrintAllCharts);
    DDX_Check(dx, m_summary, AutoPrintSummary);
    DDX_Check(dx, m_errorView, AutoPrintErrorView);
    DDX_Check(dx, m_analogView, AutoPrintAnalogView);
    DDX_CBIndex(dx, m_maxPages, MaxPagesIndex);
}

void CAutomation::Changed() {
    Modified = 1;
    SetModified(true);
}

void CAutomation::EnablePrintBoxes() {
    // Greyed boxes keep their states: they still apply.
    for (QCheckBox* box : {m_allCharts, m_summary, m_errorView, m_analogView})
        box->setEnabled(m_printEnable->isChecked());
}
