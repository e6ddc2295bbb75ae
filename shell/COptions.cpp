/*
 * Builds the settings page and carries its values between the controls and the public int members.
 * The constructor creates the controls and connects the visible ones to Changed, which marks the
 * page as modified; some clicks also switch related boxes. OnInitDialog finishes what depends on
 * ModulePresent, Px32Mode and QS, so the owner has to set those before the page is initialised.
 * DoDataExchange moves the values in either direction, and OnApply hands over to the owner through
 * OnConfirm.
 */
#include "COptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "framework/MessageBox.h"

using rvk::framework::CDataExchange;

namespace {

// The label text doubles as the list's object name, so code that looks the list up by name depends
// on the wording. The page owns both widgets through Qt's parent link.
QComboBox* AddList(QWidget* page, QFormLayout* form, const char* label,
                   std::initializer_list<const char*> entries) {
    auto* list = new QComboBox(page);
    list->setObjectName(label);
    for (const char* entry : entries)
        list->addItem(entry);
    auto* text = new QLabel(label, page);
    text->setBuddy(list);
    form->addRow(text, list);
    return list;
}

} // namespace

COptions::COptions(QWidget* parent) : CPropertyPage(IDD, parent) {
    setObjectName("COptions");
    setWindowTitle("Settings");
    auto* lists = new QFormLayout;
    // Left empty because its last entry depends on Px32Mode, which is set after construction;
    // OnInitDialog fills it.
    m_cdSpeed = AddList(this, lists, "CD Speed", {});
    m_dvdSpeed = AddList(this, lists, "DVD Speed", {"2", "5", "8", "12", "16"});
    static const std::initializer_list<const char*> kPorts = {"NONE", "COM 1", "COM 2", "COM 3",
                                                              "COM 4"};
    m_rvkPort = AddList(this, lists, "RVK Port", kPorts);
    m_loaderPort = AddList(this, lists, "Loader Port", kPorts);
    lists->labelForField(m_dvdSpeed)->hide();
    m_dvdSpeed->hide();

    auto* checks = new QVBoxLayout;
    auto add = [&](const char* text) {
        QCheckBox* box = AddCheck(text);
        checks->addWidget(box);
        return box;
    };
    m_postGap = add("Test Postgap");
    m_append = add("Add Results to Spreadsheet");
    m_writeMode = add("Get Write Mode");
    m_validate = add("Include Validate");
    m_autoX = add("AutoSet X-Axes");
    m_enterUser = add("Enter User Info");
    m_analog = add("Analog");
    m_analogOnly = add("Analog Only");
    m_sum1 = add("Sum1");
    m_sum8 = add("Sum8");
    m_blank = add("Blank Test");
    m_quickScan = add("QuickScan");
    // Hidden but still created, since DoDataExchange and the Analog Only handler use them without
    // a null check.
    for (QWidget* hidden : {m_sum1, m_sum8, m_blank})
        hidden->hide();

    auto* csv = new QGroupBox("CSV File", this);
    m_summary = new QRadioButton("Summary", csv);
    m_summary->setObjectName("Summary");
    m_allSamples = new QRadioButton("All Samples", csv);
    m_allSamples->setObjectName("All Samples");
    auto* csvLayout = new QVBoxLayout(csv);
    csvLayout->addWidget(m_summary);
    csvLayout->addWidget(m_allSamples);

    auto* layout = new QGridLayout(this);
    layout->addLayout(lists, 0, 0);
    layout->addWidget(csv, 1, 0, Qt::AlignTop);
    layout->addLayout(checks, 0, 1, 2, 1);

    // Qt emits activated and clicked for the operator's actions, not for setCurrentIndex or
    // setChecked, so loading values into the controls does not mark the page as modified.
    for (QComboBox* list : {m_cdSpeed, m_dvdSpeed, m_rvkPort, m_loaderPort})
        connect(list, &QComboBox::activated, this, [this] { Changed(); });
    for (QCheckBox* box : {m_postGap, m_writeMode, m_autoX, m_enterUser, m_sum1, m_sum8, m_blank})
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(m_append, &QCheckBox::clicked, this, [this](bool checked) {
        Changed();
        if (checked)
            rvk::framework::AfxMessageBox(LotusFormat ? "Close YRNTests.wk1 if now open"
                                                      : "Close YRNTests.xls if now open",
                                          rvk::framework::MB_OK);
    });
    connect(m_validate, &QCheckBox::clicked, this, [this](bool checked) {
        Changed();
        // A signature is checked over the whole disc, postgap included, never a quick scan.
        if (checked) {
            // If the page opened with QS 1, ticking this box makes the next save write QS 0 and
            // PostGapTest 1. Unticking it later restores neither.
            m_postGap->setChecked(true);
            m_quickScan->setChecked(false);
        }
    });
    connect(m_analog, &QCheckBox::clicked, this, [this] {
        Changed();
        // Runs whichever way the Analog box went, so clicks cannot leave both analog boxes on.
        m_analogOnly->setChecked(false);
    });
    connect(m_analogOnly, &QCheckBox::clicked, this, [this] {
        Changed();
        for (QCheckBox* box : {m_analog, m_sum1, m_sum8})
            box->setChecked(false);
    });
    // Each button of the pair sets the other off.
    for (auto [button, other] : {std::pair{m_summary, m_allSamples}, {m_allSamples, m_summary}})
        connect(button, &QRadioButton::clicked, this, [this, other = other] {
            Changed();
            other->setChecked(false);
        });
}

COptions::~COptions() = default;

QCheckBox* COptions::AddCheck(const char* text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(text);
    return box;
}

// The lists and boxes are settled before the base class's OnInitDialog, so that an exchange
// started from there finds the entries that CDSpeed indexes and the corrected DoSignatureTest.
bool COptions::OnInitDialog() {
    // Under QuickScan a validation cannot run: the box opens cleared.
    if (QS) DoSignatureTest = 0;
    m_quickScan->hide();
    m_analog->setEnabled(ModulePresent);
    m_analogOnly->setEnabled(ModulePresent);
    // Emptied first, or a second initialisation would append the entries again and the indices 0
    // to 5 would no longer cover the list.
    m_cdSpeed->clear();
    for (const char* entry : {"1X CLV", "2X CLV", "4X CLV", "8X CAV", "20X CAV"})
        m_cdSpeed->addItem(entry);
    m_cdSpeed->addItem(Px32Mode ? "32X CAV" : "40X CAV");
    const bool shown = CPropertyPage::OnInitDialog();
    m_cdSpeed->setFocus();
    return shown;
}

void COptions::DoDataExchange(CDataExchange& dx) {
    DDX_CBIndex(dx, m_cdSpeed, CDSpeed);
    DDX_CBIndex(dx, m_dvdSpeed, DVDSpeed);
    DDX_CBIndex(dx, m_rvkPort, RVKPort);
    DDX_CBIndex(dx, m_loaderPort, LoaderPort);
    DDX_Check(dx, m_postGap, PostGapTest);
    DDX_Check(dx, m_append, Append);
    DDX_Check(dx, m_writeMode, WriteMode);
    DDX_Check(dx, m_validate, DoSignatureTest);
    DDX_Check(dx, m_autoX, AutoX);
    DDX_Check(dx, m_enterUser, EnterUser);
    DDX_Check(dx, m_analog, Analog);
    DDX_Check(dx, m_analogOnly, AnalogOnly);
    DDX_Check(dx, m_sum1, Sum1);
    DDX_Check(dx, m_sum8, Sum8);
    DDX_Check(dx, m_blank, BlankTest);
    DDX_Check(dx, m_quickScan, QS);
    if (dx.m_bSaveAndValidate) {
        // Any CSVType other than 0 shows as Summary and is saved as 1: a 2 loaded here comes back
        // as 1.
        CSVType = m_summary->isChecked() ? 1 : 0;
    } else {
        m_summary->setChecked(CSVType != 0);
        // Qt keeps radio buttons with a common parent exclusive and ignores clearing the one that
        // is on. With CSVType 0 it is therefore this line, by turning All Samples on, that puts
        // Summary off.
        m_allSamples->setChecked(CSVType == 0);
    }
}

bool COptions::OnApply() {
    // The callback is optional; calling an empty std::function would throw.
    if (OnConfirm) OnConfirm();
    return true;
}

// Modified is only ever raised by this class, so it stays 1 over several changes until the owner
// resets it.
void COptions::Changed() {
    Modified = 1;
    SetModified(true);
}
