/*
 * Runs the main test view: it builds the form and the graph page, keeps both in step with the
 * document, starts and stops tests and prints the page. Field texts live in one form shared by all
 * views; a handler changes the form or the document, and UpdateData carries the texts to or from
 * the widgets. Start checks the settings and the disc, then hands a sector range to the document,
 * whose workers report their end through its receiver to the view open at that time. The display
 * flag in force is the main test view's, whichever view asks.
 */
#include "CRVKMainView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <span>

#include "CAnnun.h"
#include "CAutoVerify.h"
#include "CLoader.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CircWorkers.h"
#include "CommandIds.h"
#include "DiscCodes.h"
#include "DocumentContext.h"
#include "FormControls.h"
#include "GraphScale.h"
#include "LoadCycle.h"
#include "MainFrameSettings.h"
#include "MainViewForm.h"
#include "MediaMode.h"
#include "Messages.h"
#include "RangeField.h"
#include "Resources.h"
#include "ScsiBaseDevice.h"
#include "StatusOutput.h"
#include "TestEndReceiver.h"
#include "TestRange.h"
#include "TestStates.h"
#include "TestThreadBlock.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "dib/Dibapi.h"
#include "framework/CCmdUI.h"
#include "framework/CDataExchange.h"
#include "framework/CPrintInfo.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/TextFormat.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"
#include "trace/Trace.h"

namespace fw = rvk::framework;
namespace views = rvk::views;
using rvk::chartkit::QCRect;

using rvk::chartkit::QCPageFormView;
IMPLEMENT_DYNCREATE(CRVKMainView, QCPageFormView)

namespace {

using views::kAnalogTest;
using views::kBlankTest;
using views::kErrorTest;
using views::kReady;
using views::kVerifying;
using views::Status;

// The page fractions of the error-rate graphs by channel, and of the annunciator.
constexpr QCRect kGraphPlaces[7] = {
    {0.76, 0.76, 0.99, 0.99}, {0.01, 0.51, 0.25, 0.74}, {0.26, 0.51, 0.50, 0.74},
    {0.51, 0.51, 0.75, 0.74}, {0.01, 0.76, 0.25, 0.99}, {0.26, 0.76, 0.50, 0.99},
    {0.51, 0.76, 0.75, 0.99},
};
constexpr QCRect kAnnunciatorPlace{0.0, 0.07, 0.75, 0.49};

// The names the calibration discs' "Disc ID:" takes at Start.
const char* CalibrationDiscName(int disc) {
    // Disc numbers start at 1: disc 3 takes entry 2, "RM-3 Trk23". A number outside 1 to 6 gives
    // an empty name.
    static const char* const kNames[] = {"Z6 Trk6",   "RM-3 Trk20",   "RM-3 Trk23",
                                         "WX-2 Trk4", "SL DVD Band3", "DVD+R"};
    return disc >= 1 && disc <= 6 ? kNames[disc - 1] : "";
}

} // namespace

// One static form serves this class and the views derived from it, so the texts outlive a closed
// view and the next one shows them again.
views::MainViewForm& CRVKMainView::SharedForm() {
    static views::MainViewForm form;
    return form;
}

CRVKMainView::CRVKMainView() : CRVKMainView(227) {}

// The form is built before a document is attached, so the handlers connected there must cope with
// a null m_pDoc.
CRVKMainView::CRVKMainView(int formId) : m_formId(formId) {
    BuildForm();
}

CRVKMainView::~CRVKMainView() {
    // The pointers are only borrowed from the page; clearing them deletes nothing.
    for (CMainGraph*& graph : m_pGraphs)
        graph = nullptr;
    m_pAnnun = nullptr;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    // Cleared only if it is still this view, so that a derived view or an older one does not
    // remove the current main view.
    if (context.MainTestView() == this) context.SetMainTestView(nullptr);
    // Lets ClearGraphs work again once the analog page is gone.
    if (m_pDoc) m_pDoc->AnalogPageBuilt = 0;
}

void CRVKMainView::BuildForm() {
    // Form 228 is the DVD views': more disc fields, the Sum1 and Sum8 boxes, sector numbers only.
    const bool dvd = m_formId == 228;
    // The form is a child of the view, so Qt deletes it, and the widgets in it, together with the
    // view.
    m_form = new QWidget(this);
    auto* grid = new QGridLayout(m_form);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    struct Field {
        const char* label;
        int id;
    };
    // The static fields of m_fields, in their order.
    static const Field kFields[11] = {
        {"Disc Type:", IDC_DISC_TYPE},     {"Sessions:", IDC_SESSIONS},
        {"Tracks:", IDC_TRACKS},           {"Format:", IDC_FORMAT},
        {"Block Size:", IDC_BLOCK_SIZE},   {"UPC/EAN:", IDC_UPC_EAN},
        {"Record Mode:", IDC_RECORD_MODE}, {"Verify Errors:", IDC_VERIFY_ERRORS},
        {"PostGap:", IDC_POSTGAP},         {"Skew:", IDC_SKEW},
        {"MID Code", IDC_MID_CODE},
    };
    // The DVD form's own fields, after "Comment:".
    static const Field kDvdFields[5] = {
        {"Layers:", IDC_LAYERS},
        {"Track Path:", IDC_TRACK_PATH},
        {"Copy Protect:", IDC_COPY_PROTECT},
        {"Region:", IDC_REGION},
        {"Disc ID:", IDC_DVD_DISC_ID},
    };
    // Shared by the lambdas below: whatever they add takes the current row and moves on to the
    // next, so the order of the calls is the order on screen.
    int row = 0;
    const auto addEdit = [&](const char* label, int id) {
        auto* edit = new QLineEdit(m_form);
        // The object name is the control id in decimal, which is how SetDlgItemText finds the
        // widget.
        edit->setObjectName(QString::number(id));
        grid->addWidget(new QLabel(label, m_form), row, 0);
        grid->addWidget(edit, row++, 1);
        return edit;
    };
    // A field that is not shown is still created, because DoDataExchange goes through all eleven
    // entries of m_fields.
    const auto addField = [&](const Field& field, bool shown) {
        auto* label = new QLabel(field.label, m_form);
        auto* value = new QLabel(m_form);
        value->setObjectName(QString::number(field.id));
        value->setMinimumWidth(60);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row++, 1);
        label->setVisible(shown);
        value->setVisible(shown);
        return value;
    };
    // The order of the form: CD Disc Type to UPC/EAN, "Disc ID:", the rest; DVD Disc Type to
    // Format, "Comment:", its own five, UPC/EAN, Record Mode, Verify Errors.
    static const int kCdOrder[] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9, 10};
    // Numbers from 0 up are indices into kFields, -1 stands for the edit field and -2 for the five
    // DVD fields. In the CD order the entry after -1 is 6, "Record Mode:".
    static const int kDvdOrder[] = {0, 1, 2, 3, -1, -2, 5, 6, 7, 4, 8, 9, 10};
    const auto order = dvd ? std::span<const int>(kDvdOrder) : std::span<const int>(kCdOrder);
    for (const int i : order) {
        if (i == -1) {
            m_discId = addEdit(dvd ? "Comment:" : "Disc ID:", IDC_DISC_ID);
        } else if (i == -2) {
            for (const Field& field : kDvdFields)
                addField(field, true);
        } else {
            const int id = kFields[i].id;
            // These fields have no visible place on the form, but they still take a grid row and
            // receive their text.
            const bool hidden =
                id == IDC_MID_CODE ||
                (dvd && (id == IDC_BLOCK_SIZE || id == IDC_POSTGAP || id == IDC_SKEW));
            m_fields[i] = addField(kFields[i], !hidden);
        }
    }
    m_startAt = addEdit("Start At:", IDC_START_AT);
    m_stopAt = addEdit("Stop At:", IDC_STOP_AT);

    auto* test = new QGroupBox("Test", m_form);
    auto* testGrid = new QGridLayout(test);
    const auto addBox = [&](const char* text, int id, int r, int c) {
        auto* box = new QCheckBox(text, test);
        box->setObjectName(QString::number(id));
        testGrid->addWidget(box, r, c);
        return box;
    };
    // The two sum boxes have no member of their own here; their object names lead to them.
    if (dvd) {
        addBox("Sum&1", IDC_SUM1, 0, 0);
        addBox("Sum&8", IDC_SUM8, 0, 1);
    }
    m_analog = addBox("Analog", IDC_ANALOG, 1, 0);
    m_analogOnly = addBox(dvd ? "B/J Only" : "Analog Only", IDC_ANALOG_ONLY, 1, 1);
    m_blankTest = addBox(dvd ? "&F/T" : "Blank Test", IDC_BLANK_TEST, 2, 0);
    m_quickScan = addBox("QuickScan", IDC_QUICK_SCAN, 2, 1);
    // Both boxes exist on either form even when hidden, since EnableControls and OnPassDoneMessage
    // read their state without a test for null.
    m_blankTest->setVisible(dvd);
    m_analogOnly->setVisible(!dvd);
    m_quickScan->hide();
    grid->addWidget(test, row++, 0, 1, 2);

    grid->addWidget(
        new QLabel(dvd ? "Enter Start and Stop Times in LBA" : "Enter Start and Stop Times in:",
                   m_form),
        row++, 0, 1, 2);
    m_msf = new QRadioButton("&MSF", m_form);
    m_sectors = new QRadioButton("Sec&tors", m_form);
    for (auto [radio, id] : {std::pair{m_msf, IDC_MSF}, std::pair{m_sectors, IDC_SECTORS}}) {
        // The view sets both states itself, as the form's own radios were.
        radio->setAutoExclusive(false);
        radio->setObjectName(QString::number(id));
        radio->setVisible(!dvd);
    }
    grid->addWidget(m_msf, row, 0);
    grid->addWidget(m_sectors, row++, 1);
    m_start = new QPushButton("&Start", m_form);
    m_stop = new QPushButton("St&op", m_form);
    m_start->setObjectName(QString::number(IDC_START));
    m_stop->setObjectName(QString::number(IDC_STOP));
    grid->addWidget(m_start, row, 0);
    grid->addWidget(m_stop, row++, 1);
    // The empty row below the buttons takes up the spare height, which keeps the fields together
    // at the top.
    grid->setRowStretch(row, 1);

    // The signal also comes when UpdateData(false) writes this field. Reading back at that moment
    // would copy the old texts of the range fields, not yet written, over the new ones in the
    // shared form; m_exchanging prevents that. The document gets the text in both cases.
    QObject::connect(m_discId, &QLineEdit::textChanged, m_discId, [this](const QString& text) {
        if (!m_exchanging) UpdateData(true);
        if (m_pDoc) m_pDoc->DiscId = text.toStdString();
    });
    for (QLineEdit* field : {m_startAt, m_stopAt})
        QObject::connect(field, &QLineEdit::editingFinished, field,
                         [this, field] { OnRangeFieldDone(field); });
    // The signal is clicked, not toggled: it comes for the user's action but not for setChecked,
    // so EnableControls can set the boxes without changing the test selection.
    QObject::connect(m_analog, &QCheckBox::clicked, m_analog, [this] { OnTestSelection(1); });
    QObject::connect(m_analogOnly, &QCheckBox::clicked, m_analogOnly,
                     [this] { OnTestSelection(2); });
    QObject::connect(m_msf, &QRadioButton::clicked, m_msf, [this] { OnMsfRadio(); });
    QObject::connect(m_sectors, &QRadioButton::clicked, m_sectors, [this] { OnSectorsRadio(); });
    QObject::connect(m_start, &QPushButton::clicked, m_start, [this] { OnStart(); });
    QObject::connect(m_stop, &QPushButton::clicked, m_stop, [this] { OnStop(); });
}

void CRVKMainView::resizeEvent(QResizeEvent* event) {
    QCPageFormView::resizeEvent(event);
    // The form holds the upper right of the page, beside the annunciator and over the graph
    // of BLER.
    const int w = event->size().width(), h = event->size().height();
    // A page of 1000 by 800 pixels puts the form at x 755, 245 wide and 600 high.
    const int left = int(w * 0.755);
    m_form->setGeometry(left, 0, w - left, int(h * 0.75));
}

// ---------------------------------------------------------------------------------------------
// Building and updating

void CRVKMainView::BuildPage() {
    // Done here and not in the constructor: the analog views override BuildPage, so they never
    // take the main view's place.
    rvk::GetDocumentContext().SetMainTestView(this);
    SetGraphBackground(15);
    if (!m_pDoc) m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    // Graph k shows channel k, and the same index picks its place; channel 0, BLER, sits in the
    // lower right corner.
    for (int k = 0; k < 7; ++k)
        m_pGraphs[k] = AddGraph(std::make_unique<CMainGraph>(this, m_pDoc, k), kGraphPlaces[k]);
    // Without the document's error rates there is no annunciator and m_pAnnun stays null, which
    // its users test for.
    if (m_pDoc && m_pDoc->ErrorRates)
        m_pAnnun = AddGraph(std::make_unique<CAnnun>(this, m_pDoc, m_pDoc->ErrorRates.get()),
                            kAnnunciatorPlace);
    if (m_pDoc && m_pDoc->LoadedFromFile) {
        if (m_pDoc->ErrorRates)
            m_pDoc->ErrorRates->SetItemValues(m_pDoc->ErrorRateResults, kErrorRateItems);
        // The last error-rate item holds the grade as a number, so it is also passed on as the
        // grade text.
        if (m_pAnnun) m_pAnnun->SetGrade(int(m_pDoc->ErrorRateResults[kErrorRateItems - 1]));
        // The graphs are views on the stored series: a loaded test shows them whole.
        for (CMainGraph* graph : m_pGraphs)
            if (graph && graph->m_pPlot) graph->m_pPlot->ShowWholeSeries();
    }
}

void CRVKMainView::OnInitialUpdate() {
    fw::CWaitCursor wait;
    QCPageFormView::OnInitialUpdate();
    // Set before EnsureBuilt, so that a page built there finds its document.
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    EnsureBuilt();
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    // Without a drive or an analyzer no test can report its end, so the windows are left alone.
    if (m_pDoc && m_pDoc->m_pDevice && context.AnalyzerCount() > 0) {
        // The workers post their end to the document's receiver, which hands it to the view
        // that is open then.
        m_pDoc->m_pDevice->m_hMainViewWnd = m_pDoc->EndReceiver->GetSafeHwnd();
        // Only filled when empty, so a window already set for the analog ends is kept.
        if (!m_pDoc->m_pDevice->m_hAnalogViewWnd)
            m_pDoc->m_pDevice->m_hAnalogViewWnd = m_pDoc->EndReceiver->GetSafeHwnd();
        m_pDoc->EndReceiver->SetTestDoneView(GetSafeHwnd());
    }
    if (m_pDoc && m_pDoc->LoadedFromFile) {
        m_pDoc->StartAt = m_pDoc->TrackTable[0][m_pDoc->DiscInfo.FirstTrack].Start;
        // The index of the last session, held within the table: a count of 0 gives 0, not -1, and
        // a count of 2 gives 1. The stop is that session's lead-out.
        const int last =
            std::max(0, std::min<int>(m_pDoc->DiscInfo.SessionCount, kTableSessions) - 1);
        m_pDoc->StopAt = m_pDoc->TrackTable[last][kLeadOutEntry].Start;
        const uint8_t kind = m_pDoc->DiscInfo.DiscKind;
        MsfDisplay = kind == 1 || kind == 16 || kind == 32 ? 1 : 0;
    } else if (m_pDoc) {
        m_pDoc->SetTitle(context.DriveTitle());
    }
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, 0x3817);
}

// The hint is a set of bits, so one call can ask for several updates. The branches change the
// shared form or the widgets, and the closing UpdateData(false) puts the form's texts on screen; a
// text changed after it would not show until the next update.
void CRVKMainView::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc) return;
    views::MainViewForm& form = SharedForm();
    if (hint & HINT_DISC_INFO) {
        UpdateDiscInfo();
        EnableControls();
    }
    if (hint & HINT_GRADE) UpdateAnnunciator();
    // A value that was not measured leaves the old text standing; the postgap and verify texts
    // follow the same rule.
    if ((hint & HINT_SKEW) && m_pDoc->TestOutcomes[kSkewMeasured])
        form.Skew = std::to_string(m_pDoc->DiscInfo.SkewSectors);
    if ((hint & HINT_POSTGAP) && m_pDoc->TestOutcomes[kPostgapMeasured])
        form.PostGap = std::to_string(m_pDoc->DiscInfo.PostgapSectors);
    if ((hint & HINT_VERIFY) && m_pDoc->TestOutcomes[kVerifyStatus])
        form.VerifyErrors = std::to_string(int32_t(m_pDoc->DiscInfo.VerifyByteErrors));
    if (hint & HINT_RESCALE) RescaleGraphs();
    if (hint & HINT_CONTROLS) EnableControls();
    if (hint & HINT_CLEAR_GRAPHS) ClearGraphs();
    // Every hint ends with the form written, HINT_FORM_DATA's too.
    UpdateData(false);
    update();
}

void CRVKMainView::DoDataExchange(fw::CDataExchange& dx) {
    views::MainViewForm& f = SharedForm();
    // The order must match kFields in BuildForm, because entry i here is exchanged with
    // m_fields[i]: entry 4 is the block size in both.
    std::string* const statics[11] = {&f.DiscType,  &f.Sessions, &f.Tracks,     &f.Format,
                                      &f.BlockSize, &f.UpcEan,   &f.RecordMode, &f.VerifyErrors,
                                      &f.PostGap,   &f.Skew,     &f.MediaId};
    for (int i = 0; i < 11; ++i)
        fw::DDX_Text(dx, m_fields[i], *statics[i]);
    fw::DDX_Text(dx, m_discId, f.DiscId);
    fw::DDX_Text(dx, m_startAt, f.StartAt);
    fw::DDX_Text(dx, m_stopAt, f.StopAt);
}

// True reads the widgets into the shared form, false writes the form to the widgets. Calls can
// nest through the signals that writing a field sets off, so only the outermost call clears
// m_exchanging; an inner one clearing it would let the rest of the outer write be read back half
// done.
bool CRVKMainView::UpdateData(bool save) {
    fw::CDataExchange dx(save);
    const bool outer = !m_exchanging;
    m_exchanging = true;
    DoDataExchange(dx);
    if (outer) m_exchanging = false;
    return true;
}

namespace {
// The display flag in force: the current main test view's, also when another view asks.
uint8_t MainDisplayFlag(uint8_t ownFlag) {
    // With no main test view open, the asking view's own flag counts.
    const auto* main = dynamic_cast<const CRVKMainView*>(rvk::GetDocumentContext().MainTestView());
    return main ? main->MsfDisplay : ownFlag;
}

// The form in force for reading the range fields.
bool FieldsAsMsf(const CRVKDoc& doc, uint8_t ownFlag) {
    return views::RangeFieldsAsMsf(uint8_t(MediaMode), MainDisplayFlag(ownFlag),
                                   doc.DiscInfo.DiscKind);
}
} // namespace

void CRVKMainView::UpdateDiscInfo() {
    if (!m_pDoc) return;
    // An empty result leaves the radio button as it is.
    if (const std::optional<bool> msf = views::UpdateDiscInfo(DiscFacts(), SharedForm()))
        CheckMsfRadio(*msf);
}

void CRVKMainView::CheckMsfRadio(bool msf) {
    m_msf->setChecked(msf);
}

// The caller makes sure that m_pDoc is set; it is used here without a test. The facts are a copy,
// so the form logic needs neither the view nor the document.
views::DiscInfoFacts CRVKMainView::DiscFacts() const {
    const CRVKDoc& d = *m_pDoc;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    views::DiscInfoFacts facts;
    facts.DiscPresent = d.DiscInfo.DiscPresent != 0;
    facts.DiscType = d.DiscInfo.DiscType;
    facts.CapacityMinutes = d.DiscInfo.CapacityMinutes;
    facts.DiscKind = d.DiscInfo.DiscKind;
    facts.DataMode = d.TrackTable[0][0].DataMode;
    facts.FileSystem = d.DiscInfo.FileSystem;
    facts.SafeDisc = d.SafeDiscFound != 0;
    facts.RecordMode = d.DiscInfo.RecordMode;
    facts.TrackCount = d.DiscInfo.TrackCount;
    facts.Sessions = d.DiscInfo.Sessions;
    facts.BlockSize = d.DiscInfo.BlockSize;
    // The length is bounded by the array, so a code that fills it without a closing zero is not
    // read past its end.
    facts.UpcEan =
        std::string(d.DiscInfo.UpcEan, strnlen(d.DiscInfo.UpcEan, sizeof d.DiscInfo.UpcEan));
    facts.DiscId = d.DiscId;
    facts.CalibrationDisc = context.CalibrationDisc();
    // At most 47 characters are taken, with or without a closing zero.
    facts.MediaId = std::string(d.DiscInfo.MediaId, strnlen(d.DiscInfo.MediaId, 47));
    facts.SkewSectors = d.DiscInfo.SkewSectors;
    facts.SkewMeasured = d.TestOutcomes[kSkewMeasured] != 0;
    facts.PostgapSectors = d.DiscInfo.PostgapSectors;
    facts.PostgapMeasured = d.TestOutcomes[kPostgapMeasured] != 0;
    facts.VerifyByteErrors = int32_t(d.DiscInfo.VerifyByteErrors);
    facts.VerifyStatus = uint8_t(d.TestOutcomes[kVerifyStatus]);
    facts.MediaMode = uint8_t(MediaMode);
    // The main view's flag, so that an analog view formats the range the way the main view does.
    facts.MsfDisplay = MainDisplayFlag(MsfDisplay);
    facts.StartAt = d.StartAt;
    facts.StopAt = d.StopAt;
    return facts;
}

// Works in three steps: gather the facts, pass them with the present widget states through the
// rules, and write the result back. The rules themselves know no widgets.
void CRVKMainView::EnableControls() {
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    views::ControlFacts facts;
    facts.ModulePresent = context.ModulePresent();
    facts.CDTests = uint8_t(settings ? settings->CDTests : 0);
    facts.MediaMode = uint8_t(MediaMode);
    facts.DiscPresent = m_pDoc && m_pDoc->DiscInfo.DiscPresent;
    facts.MsfDisplay = MainDisplayFlag(MsfDisplay);
    facts.Automation = settings && settings->Automation;
    facts.AnalogByDrive = DvdForm();
    views::FormControls c;
    c.AnalogEnabled = m_analog->isEnabled();
    c.AnalogChecked = m_analog->isChecked();
    c.AnalogOnlyEnabled = m_analogOnly->isEnabled();
    c.AnalogOnlyChecked = m_analogOnly->isChecked();
    c.MsfChecked = m_msf->isChecked();
    c.SectorsChecked = m_sectors->isChecked();
    c.StartEnabled = m_start->isEnabled();
    c.StopEnabled = m_stop->isEnabled();
    // A copy that the rules can change; it goes back into the settings below, so the stored
    // selection and the boxes agree.
    uint8_t cdTests = facts.CDTests;
    c = views::EnableControls(facts, c, cdTests);
    if (settings) settings->CDTests = cdTests;
    m_analog->setEnabled(c.AnalogEnabled);
    // setChecked does not send clicked, so OnTestSelection does not run from here.
    m_analog->setChecked(c.AnalogChecked);
    m_analogOnly->setEnabled(c.AnalogOnlyEnabled);
    m_analogOnly->setChecked(c.AnalogOnlyChecked);
    m_msf->setChecked(c.MsfChecked);
    m_sectors->setChecked(c.SectorsChecked);
    m_start->setEnabled(c.StartEnabled);
    m_stop->setEnabled(c.StopEnabled);
}

void CRVKMainView::UpdateAnnunciator() {
    if (m_pAnnun && m_pDoc) m_pAnnun->SetGrade(int(m_pDoc->ErrorRateResults[kErrorRateItems - 1]));
}

// Acts only with automatic X scaling on and a disc present; otherwise the graphs keep the axes of
// their records. One scale, worked out from the disc's sector count, goes to all the graphs.
void CRVKMainView::RescaleGraphs() {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (!settings || !settings->AutoX || !m_pDoc || !m_pDoc->DiscInfo.DiscPresent) return;
    const views::TimeAxisScale scale = views::TimeAxisForSectors(m_pDoc->DiscInfo.SectorCount);
    for (CMainGraph* graph : m_pGraphs)
        if (graph) graph->ApplyTimeScale(scale.Max, scale.Tick, scale.SmallTicks);
    update();
}

void CRVKMainView::SaveGraphAxes(int graph) {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    // Graph numbers are 0 to 6 and a slot may be empty. In this class graph 3 goes to record 3; an
    // analog view overrides the method to reach its own records.
    if (!settings || graph < 0 || graph > 6 || !m_pGraphs[graph]) return;
    m_pGraphs[graph]->ReadAxes(settings->MainCharts[size_t(graph)]);
}

void CRVKMainView::ClearGraphs() {
    // The graphs of a loaded test are its data, and with an analog page built the series must
    // stay.
    if (!m_pDoc || m_pDoc->LoadedFromFile || m_pDoc->AnalogPageBuilt) return;
    for (CMainGraph* graph : m_pGraphs)
        if (graph) graph->ClearPlots();
    update();
}

// ---------------------------------------------------------------------------------------------
// The form's fields

void CRVKMainView::ReadRangeField(QLineEdit* field, bool msf) {
    if (!m_pDoc) return;
    // Text that cannot be read leaves the document's sector as it was.
    if (const std::optional<uint32_t> value =
            views::ParseRangeField(field->text().toStdString(), msf))
        (field == m_startAt ? m_pDoc->StartAt : m_pDoc->StopAt) = *value;
}

// Changes only the shared form; the caller has to follow it with UpdateData(false) for the texts
// to appear.
void CRVKMainView::WriteRangeFields(bool msf) {
    if (!m_pDoc) return;
    views::MainViewForm& form = SharedForm();
    form.StartAt = views::RangeFieldText(m_pDoc->StartAt, msf);
    form.StopAt = views::RangeFieldText(m_pDoc->StopAt, msf);
}

void CRVKMainView::OnRangeFieldDone(QLineEdit* field) {
    // Qt also sends editingFinished when the focus leaves an untouched field; the modified flag
    // tells a real edit apart.
    if (!field->isModified() || !m_pDoc) return;
    // The typed texts are saved to the shared form first, because the update of all views ends
    // with writing that form over the fields.
    UpdateData(true);
    ReadRangeField(field, FieldsAsMsf(*m_pDoc, MsfDisplay));
    m_pDoc->UpdateAllViews(nullptr, HINT_DISC_INFO);
    field->setModified(false);
}

void CRVKMainView::OnMsfRadio() {
    if (!m_pDoc) return;
    UpdateData(true);
    // The fields still hold text in the old form, so they are read under the old flag before
    // ShowRangeAs changes it. The other way round, sector numbers would be read as minutes,
    // seconds and frames.
    const bool msf = FieldsAsMsf(*m_pDoc, MsfDisplay);
    ReadRangeField(m_startAt, msf);
    ReadRangeField(m_stopAt, msf);
    ShowRangeAs(true);
}

void CRVKMainView::OnSectorsRadio() {
    // Shows the range held by the document; the field texts are not read here, as OnRangeFieldDone
    // takes over finished edits.
    ShowRangeAs(false);
}

void CRVKMainView::ShowRangeAs(bool msf) {
    // Both buttons are set by hand because their automatic exclusion is switched off.
    m_msf->setChecked(msf);
    m_sectors->setChecked(!msf);
    WriteRangeFields(msf);
    // The flag belongs to the main test view if there is one, since that is where MainDisplayFlag
    // reads it.
    auto* main = dynamic_cast<CRVKMainView*>(rvk::GetDocumentContext().MainTestView());
    (main ? main->MsfDisplay : MsfDisplay) = msf ? 1 : 0;
    UpdateData(false);
}

void CRVKMainView::OnTestSelection(int selection) {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (!settings) return;
    // Choosing the current test again switches it off: from 1, a click on 2 gives 2, and a second
    // click on 2 gives 0. The single number also keeps the two boxes from being selected together;
    // the hint then makes the views' boxes follow it.
    settings->CDTests = settings->CDTests == selection ? 0 : selection;
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_CONTROLS);
}

// Changes only the document; the field shows the new sector after the next disc information
// update.
void CRVKMainView::SetStartSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StartAt = sector;
}

void CRVKMainView::SetStopSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StopAt = sector;
}

void CRVKMainView::SetDlgItemText(int id, const std::string& text) {
    const QString name = QString::number(id);
    // Labels are tried before edit fields, and an unknown id does nothing. The text goes to the
    // widget, not to the shared form, so a later UpdateData(false) can replace it.
    if (auto* label = findChild<QLabel*>(name))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = findChild<QLineEdit*>(name))
        edit->setText(QString::fromStdString(text));
}

// With a ui object the call only asks whether the command is available; without one it carries the
// command out. True means that the command was handled here, and other commands go to the base
// class.
bool CRVKMainView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW) {
        if (ui)
            ui->Enable(true);
        else if (id == ID_FILE_PRINT)
            OnFilePrint();
        else
            OnFilePrintPreview();
        return true;
    }
    if (id != ID_EDIT_COPY && id != ID_EDIT_CUT && id != ID_EDIT_PASTE)
        return QCPageFormView::OnCmdMsg(id, ui);
    QLineEdit* focused = nullptr;
    // The edit commands act on whichever of the three edit fields has the focus.
    for (QLineEdit* edit : {m_discId, m_startAt, m_stopAt})
        if (edit->hasFocus()) {
            focused = edit;
            break;
        }
    if (ui) {
        ui->Enable(focused != nullptr);
        return true;
    }
    // With no field in focus the command is reported as not handled.
    if (!focused) return false;
    if (id == ID_EDIT_COPY) focused->copy();
    if (id == ID_EDIT_CUT) focused->cut();
    if (id == ID_EDIT_PASTE) focused->paste();
    return true;
}

intptr_t CRVKMainView::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case WM_DISC_LOADED:
        if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->ReadDiscInfo();
        return 0;
    case WM_TEST_DONE:
        OnTestDone();
        return 0;
    // The end of a pass first restores the drive speed and then sends WM_TEST_DONE to this same
    // window, so both messages end in OnTestDone.
    case WM_PASS_DONE:
        return OnPassDoneMessage();
    case fw::WM_COMMAND:
        // Start and Stop can also come as commands, which take the same path as the buttons.
        if (wParam == IDC_START) {
            OnStart();
            return 0;
        }
        if (wParam == IDC_STOP) {
            OnStop();
            return 0;
        }
        break;
    default:
        break;
    }
    return QCPageFormView::OnMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Start and Stop

void CRVKMainView::OnStart() {
    // Fetched again because the steps below depend on the document attached now, not on the one
    // seen at the last update.
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc) return;
    CRVKDoc& doc = *m_pDoc;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    views::ViewContext& frame = views::GetViewContext();
    rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    if (!settings) return;
    // The verifying bit is masked out, so verifying alone does not count as busy; what remains may
    // be 0 or 1.
    if ((doc.TestState & ~kVerifying) > 1) {
        fw::AfxMessageBox("Drive Busy!");
        return;
    }
    // Under automation an empty drive is no obstacle, since the loader can bring a disc.
    if (doc.TestState == 0 && !settings->Automation) {
        fw::AfxMessageBox("No Disc in Drive", fw::MB_ICONSTOP);
        return;
    }
    frame.CloseDiscViewers(doc);
    if (settings->DoSignatureTest) {
        if (!settings->PostGapTest) {
            fw::AfxMessageBox("'Test PostGap' Must Be Set\r\nWhen Validating Signature",
                              fw::MB_ICONSTOP);
            return;
        }
        // Only a warning: the start goes on whatever the record mode is.
        if (doc.DiscInfo.RecordMode > 1 && doc.DiscInfo.RecordMode != 5)
            fw::AfxMessageBox("WARNING: This function may fail if disc is not\n\r recorded "
                              "Disc-At-Once or Session-At-Once!\n\r  Check Record Mode.");
        // A signature is asked for only when data will be read: not for a calibration disc, a
        // blank test or the analog-only selection. On a DVD one of the bits in mask 6 must be set:
        // DVDTests 2 asks, DVDTests 1 does not.
        const bool prompt = context.CalibrationDisc() == 0 && !settings->BlankTest &&
                            settings->CDTests != 2 &&
                            (MediaMode == 1 || (MediaMode == 2 && (settings->DVDTests & 6)));
        if (prompt) {
            std::string& expected = frame.ExpectedSignature();
            CAutoVerify dialog(expected, this);
            // An OK with an empty signature counts like a cancel: validation is switched off in
            // the settings, and the test still starts without it.
            if (dialog.DoModal() == fw::IDOK && !expected.empty()) {
                doc.TestOutcomes[kVerifyStatus] = 1;
            } else {
                settings->DoSignatureTest = 0;
                fw::AfxMessageBox("Validation will be disabled!");
            }
        }
    }
    // A loader disabled since start-up (its mutex could not be had) loads nothing.
    if (settings->Automation && frame.Loader() && frame.Loader()->m_model != kLoaderNone &&
        !frame.NoAutoloader()) {
        // The load cycle replaces the direct start, so this path returns without calling
        // StartTest, even when there is no device.
        if (doc.m_pDevice) views::RunStartLoadCycle(*frame.Loader(), *doc.m_pDevice, frame.Bins());
        return;
    }
    doc.CalPassCount = 0;
    if (const int disc = context.CalibrationDisc(); disc != 0) {
        // The name is the analyzer's id, a space and the disc's name: id "A1" with disc 1 gives
        // "A1 Z6 Trk6".
        const std::string id = (doc.m_pDevice ? doc.m_pDevice->m_analyzerId : std::string()) + " " +
                               CalibrationDiscName(disc);
        SharedForm().DiscId = id;
        // Writing the field sets off its textChanged handler, which also stores the name in the
        // document.
        UpdateData(false);
    }
    StartTest();
}

// Returns true only if a test was started. Each refusal made here shows its message first, except
// for a missing document, device or settings.
bool CRVKMainView::StartTest() {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    views::ViewContext& frame = views::GetViewContext();
    rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    if (!m_pDoc || !m_pDoc->m_pDevice || !settings) return false;
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    const uint32_t s = doc.StartAt;
    // A working copy: trimming the stop below leaves the document's StopAt, and so the field,
    // unchanged.
    uint32_t e = doc.StopAt;
    if (const char* refusal = views::RangeRefusal(s, e)) {
        fw::AfxMessageBox(refusal, fw::MB_ICONSTOP);
        return false;
    }
    drive.Seek(s);
    drive.m_session = 0;
    doc.AudioPassDone = 0;
    const uint8_t kind = doc.DiscInfo.DiscKind;
    // The blank test and the other tests exclude each other: this one needs a blank disc, and the
    // tests after it refuse one.
    if (settings->BlankTest) {
        if (kind != kDiscKindBlank) {
            fw::AfxMessageBox("Disc is Not Blank!");
        } else if (doc.DiscInfo.DiscType == 6) {
            fw::AfxMessageBox("Cannot test CD-RW\r\nSee instruction manual");
        } else {
            // The state changes only after the start has succeeded, so a failed start does not
            // leave the document marked as testing.
            if (!doc.StartBlankTest(s, e)) return false;
            doc.TestState = kBlankTest;
            return true;
        }
        return false;
    }
    if (kind == kDiscKindBlank) {
        fw::AfxMessageBox("Disc is Blank!");
        return false;
    }
    // Works on the range already accepted above; an empty result means that trimming left nothing
    // between start and stop.
    const std::optional<uint32_t> trimmed =
        views::TrimmedStop(s, e, settings->PostGapTest != 0, doc.DiscInfo.RecordMode);
    if (!trimmed) {
        fw::AfxMessageBox(views::kStartNotBeforeStop, fw::MB_ICONSTOP);
        return false;
    }
    e = *trimmed;
    // Analog only: the trimmed range is passed on whole, without the session arithmetic below.
    if (settings->CDTests == 2) {
        frame.FrameCommand(ID_SHOW_ANALOG);
        return doc.StartAnalogTest(s, e);
    }
    uint32_t length = e - s;
    const uint32_t firstLeadOut = doc.TrackTable[0][kLeadOutEntry].Start;
    // A start at or after the first lead-out has nothing deducted and keeps its stop.
    if (s < firstLeadOut) {
        // The gaps between sessions are not read: they count for nothing in the progress.
        const int sessions = std::min<int>(doc.DiscInfo.SessionCount, kTableSessions);
        // Goes over pairs of neighbouring sessions, so a single session deducts nothing. With a
        // lead-out at 100000 and the next session at 111400 the gap is 11400 + 11 = 11411, and a
        // length of 300000 becomes 288589. Both subtractions stop at 0, because the numbers are
        // unsigned.
        for (int i = 0; i + 1 < sessions; ++i) {
            const uint32_t leadOut = doc.TrackTable[i][kLeadOutEntry].Start;
            const uint32_t next = doc.SessionTable[i + 1].Start;
            const uint32_t gap = (next > leadOut ? next - leadOut : 0) + 11;
            length = length > gap ? length - gap : 0;
        }
        // The range started here ends at the first lead-out, while m_testLength keeps the length
        // worked out over the sessions.
        if (e >= firstLeadOut) e = firstLeadOut;
    }
    drive.m_testLength = length;
    return doc.StartCircTest(s, e);
}

void CRVKMainView::OnStop() {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc) return;
    CRVKDoc& doc = *m_pDoc;
    TestThreadBlock& block = g_testThreadBlock;
    views::ViewContext& frame = views::GetViewContext();
    rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    // An error or analog test ends through its worker; the blank test further down is ended by
    // this method itself.
    if (doc.TestState & (kErrorTest | kAnalogTest)) {
        block.Abort = 1;
        // The worker sees the flag at its next bounded wait; the second serves the windows.
        const uint64_t end = rvk::sync::NowMs() + 1000;
        // Pumping messages in steps of 20 ms keeps the windows alive and lets the worker's own end
        // message arrive during the wait.
        while (doc.WorkerHandle && doc.WorkerHandle->IsRunning() && rvk::sync::NowMs() < end)
            fw::WaitAndPumpMessages(20);
        if (doc.WorkerHandle && doc.WorkerHandle->IsRunning()) {
            // Never killed: the test ends now, the worker is waited for before the next start,
            // and its own end message, which comes later, is dropped.
            doc.EndReceiver->ExpectLateEnd();
            // Called directly only when the worker outlasted the wait; otherwise its own message
            // brings the end. The receiver is told first, so that the late message does not end
            // the test twice.
            OnTestDone();
        }
        return;
    }
    if (doc.TestState != kBlankTest) return;
    block.Abort = 1;
    CRVKDevice* drive = doc.m_pDevice;
    // The document and the drive must both be in the blank test; if the drive has already left it,
    // there is no scan to stop.
    if (!drive || drive->m_state != kBlankTest) return;
    // The scan is stopped before the two states go back to ready.
    drive->StopScan();
    drive->m_state = kReady;
    doc.TestState = kReady;
    if (rvk::StatusOutput* status = Status()) {
        status->SetPaneText(3, fw::Format("%.1f%%", double(doc.ProgressPercent)));
        status->SetProgress(int(doc.ProgressPercent));
        status->SetPaneText(1, "NO DISC");
    }
    drive->MoveTray(true, true);
    // A stopped blank test is aborted, never passed or failed.
    doc.TestOutcomes[kBlankStatus] = 4;
    doc.EvaluateAlarms();
    // Set a second time, so that the aborted status stands whatever the evaluation made of it.
    doc.TestOutcomes[kBlankStatus] = 4;
    frame.ActivateMainWindow();
    const std::string title = rvk::GetDocumentContext().DriveTitle();
    char text[96];
    // A long drive title is cut to fit the buffer; snprintf still closes the text with a zero.
    std::snprintf(text, sizeof text, "%s Aborted\r\nSave Data?", title.c_str());
    if (fw::MessageBox(text, fw::AppTitle() + " " + title, fw::MB_YESNO | fw::MB_SYSTEMMODAL) ==
        fw::IDYES)
        frame.FrameCommand(ID_FILE_SAVE_AS);
    // The speed index is chosen anew from the settings for the current media; SetSpeed then
    // applies it to the drive.
    if (settings)
        drive->m_speedIndex = uint32_t(MediaMode == 1 ? settings->CDSpeed : settings->DVDSpeed);
    drive->SetSpeed();
}

intptr_t CRVKMainView::OnPassDoneMessage() {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (m_pDoc && m_pDoc->m_pDevice && settings) {
        // Must be set before SetSpeed, which takes no argument. The form decides here between the
        // CD and the DVD speed, not MediaMode.
        m_pDoc->m_pDevice->m_speedIndex =
            uint32_t(DvdForm() ? settings->DVDSpeed : settings->CDSpeed);
        m_pDoc->m_pDevice->SetSpeed();
    }
    if (settings && settings->Automation && !m_analogOnly->isChecked() && !m_blankTest->isChecked())
        views::GetViewContext().FrameCommand(ID_SHOW_ERROR_RATES);
    // Sent, not posted, so the end of the test is handled before this method returns.
    fw::SendMessage(GetSafeHwnd(), WM_TEST_DONE);
    return 0;
}

// Printing.

struct CRVKMainView::PrintState {
    rvk::dib::HDIB capture;
    rvk::dib::HDIB logo;
    int pageWidth = 0;
    int pageHeight = 0;
    // Starts at 1 because the page height is divided by it.
    int lineHeight = 1;
    int charWidth = 0;
    int left = 0;
    int linesPerPage = 0;
    fw::CFont fonts[3]; // 18, 14 and 12 point
    // Set by OnPrint: the number of text lines that the picture must stay below.
    int headerLines = 0;
};

bool CRVKMainView::OnPreparePrinting(fw::CPrintInfo* info) {
    // The view prints as a single page: header and picture share it.
    info->SetMinPage(1);
    info->SetMaxPage(1);
    const rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    // Compares the name of the running class, so only CAnalogView itself counts as analog here,
    // not a class derived from it.
    const bool analog = std::string(GetRuntimeClass()->m_lpszClassName) == "CAnalogView";
    if (settings && (settings->AutoPrintErrorView || (analog && settings->AutoPrintAnalogView)))
        info->m_bDirect = true;
    return DoPreparePrinting(info);
}

void CRVKMainView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    // The picture shows the view fully painted, as it is now.
    fw::WaitAndPumpMessages(0);
    // The state lives from here to OnEndPrinting; OnPrint can run several times in between and
    // only reads the capture, the logo and the page measures.
    m_print = std::make_unique<PrintState>();
    PrintState& p = *m_print;
    p.capture = rvk::dib::CopyWindowToDIB(this, rvk::dib::PW_CLIENT);
    p.logo = rvk::dib::BitmapToDIB(rvk::res::LoadBitmap(rvk::res::IDB_LOGO));
    p.pageWidth = dc->GetDeviceCaps(fw::HORZRES);
    p.pageHeight = dc->GetDeviceCaps(fw::VERTRES);
    // The sample text has 24 characters, so its width divided by 24 is the average character width
    // used for centring.
    const fw::CSize text = dc->GetTextExtent("Varnet Systems MainView ");
    // A device that reports no text height gets 1, as the next lines divide by this value.
    p.lineHeight = text.cy > 0 ? text.cy : 1;
    p.charWidth = text.cx / 24;
    // The left margin is a thirty-third of the page: 100 units on a page 3300 wide.
    p.left = p.pageWidth / 33;
    p.linesPerPage = p.pageHeight / p.lineHeight;
    // Sizes are in tenths of a point: 180 is 18 point. A font that fails brings a message, and
    // printing goes on.
    const int sizes[3] = {180, 140, 120};
    for (int i = 0; i < 3; ++i)
        if (!p.fonts[i].CreatePointFont(sizes[i], "Arial", dc))
            fw::AfxMessageBox("Cannot Load Font");
    QCPageFormView::OnBeginPrinting(dc, info);
}

void CRVKMainView::OnPrint(fw::CDC* dc, fw::CPrintInfo*) {
    // Without a preceding OnBeginPrinting there is nothing to print.
    if (!m_print) return;
    PrintState& p = *m_print;
    const int lh = p.lineHeight;
    const int logoWidth = p.pageWidth / 3;
    // The logo keeps the proportion 27 to 5: a page 4860 wide gives a logo of 1620 by 300.
    const int logoHeight = logoWidth * 5 / 27;
    const fw::DibPixels logo = rvk::dib::FindDIBBits(p.logo);
    if (!logo.IsNull())
        dc->StretchDIBits(p.left, lh, logoWidth, logoHeight, 0, 0, logo.width, logo.height, logo,
                          fw::DIB_RGB_COLORS, fw::SRCCOPY);

    dc->SetBkColor(fw::RGB(255, 255, 255));
    dc->SetTextColor(fw::RGB(200, 0, 0));
    fw::CFont* previous = dc->SelectObject(&p.fonts[0]);
    // With TA_UPDATECP text goes to the current position, and the coordinates given to TextOut are
    // ignored. That is why the version follows directly after the title although both calls pass
    // 0, 0.
    dc->SetTextAlign(fw::TA_BASELINE | fw::TA_UPDATECP);
    // Centres a text of about 13 average characters; the real width is not measured.
    dc->MoveTo((p.pageWidth - 13 * p.charWidth) / 2, 3 * lh);
    dc->TextOut(0, 0, fw::AppTitle() + " ");
    dc->SelectObject(&p.fonts[1]);
    dc->TextOut(0, 0, "v2.4.3");

    int y = 5 * lh;
    dc->SetTextColor(fw::RGB(0, 0, 0));
    // Back to explicit coordinates, which the remaining lines rely on.
    dc->SetTextAlign(fw::TA_BASELINE | fw::TA_NOUPDATECP);
    dc->TextOut((p.pageWidth - 9 * p.charWidth) / 2, y, "Main View");
    y += 2 * lh;
    dc->SelectObject(&p.fonts[2]);
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%B %d, %Y", &local);
    dc->TextOut(p.left, y, std::string("Date: ") + date);
    y += 2 * lh;
    const std::string path = m_pDoc ? m_pDoc->FilePath : std::string();
    dc->TextOut(p.left, y, "File: " + path);
    // The title line stands at 5 line heights, the date at 7 and the file at 9, so this gives 11
    // and the picture starts 11 line heights down.
    p.headerLines = (y + 2 * lh) / lh;
    // The old font goes back into the device context before OnEndPrinting destroys the fonts that
    // were selected here.
    dc->SelectObject(previous);

    // Preview shows what paper gets: the same fitted picture below the header.
    rvk::dib::PrintDIB(*dc, p.capture, rvk::dib::PW_BESTFIT, 0, 0, p.headerLines * lh,
                       "RVK MainView");
}

void CRVKMainView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    QCPageFormView::OnEndPrinting(dc, info);
    // Frees the capture, the logo and the fonts after the base class has finished with the print
    // job.
    m_print.reset();
}
