/*
 * Drives the DVD main test page and starts its tests. The Sum and blank boxes change the frame's
 * settings, and those settings, not the boxes, decide what StartTest runs. StartTest checks the
 * range and the selection, then StartNextKind starts one selected kind that RunKinds does not yet
 * mark as run. After a run, StartFurtherPass may go on directly or post WM_START_TEST with
 * m_chainedState set, and OnStartTestMessage takes the chain up from there. m_failedStatus tells
 * the caller of a failed start which outcome to mark.
 */
#include "CYRNMainView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <iterator>

#include "CDVDAnnun.h"
#include "CDVDDoc.h"
#include "CMainGraph.h"
#include "CRVKDevice.h"
#include "CommandIds.h"
#include "DocumentContext.h"
#include "DvdParity.h"
#include "MainFrameSettings.h"
#include "MainViewForm.h"
#include "Messages.h"
#include "TestRange.h"
#include "TestStates.h"
#include "TestThreadBlock.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "chartkit/QCAxisLabels.h"
#include "chartkit/QCRTPlot.h"
#include "chartkit/QCResultData.h"
#include "framework/CDataExchange.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/WaitBox.h"

namespace fw = rvk::framework;
namespace views = rvk::views;
namespace measure = rvk::measure;
using rvk::chartkit::QCRect;

IMPLEMENT_DYNCREATE(CYRNMainView, CRVKMainView)

namespace {

// The page fractions of the error-rate graphs by channel, and of the annunciator.
constexpr QCRect kDvdGraphPlaces[7] = {
    {0.01, 0.51, 0.25, 0.74}, {0.26, 0.51, 0.50, 0.74}, {0.51, 0.51, 0.75, 0.74},
    {0.01, 0.76, 0.25, 0.99}, {0.26, 0.76, 0.50, 0.99}, {0.51, 0.76, 0.75, 0.99},
    {0.76, 0.76, 0.99, 0.99},
};
// The bottom at 0.49 stays just above the first graph row, which begins at 0.51.
constexpr QCRect kDvdAnnunciatorPlace{0.0, 0.112, 0.75, 0.49};
// Turns sector numbers into chart positions: sector 2048000 lies at 4.0.
constexpr double kSectorsPerGigabyte = 512000.0;
constexpr uint32_t kMinimumSectors = 128;
constexpr uint8_t kCss = 1;
constexpr int kDvdSlCalibrationDisc = 5;

// The annunciator items each kind's run fills; UNCR (6) belongs to both.
constexpr int kSum8Items[] = {1, 8, 15, 4, 11, 18, 6};
constexpr int kSum1Items[] = {0, 7, 14, 2, 9, 16, 3, 10, 17, 5, 12, 19, 6};

} // namespace

// One form for all callers, built on the first call, so a text written through one view is what
// the others exchange too.
views::DvdViewForm& CYRNMainView::SharedDvdForm() {
    static views::DvdViewForm form;
    return form;
}

CYRNMainView::CYRNMainView() : CRVKMainView(228) {
    // The widgets are looked up by object name, which is the command id in decimal.
    m_sum1 = findChild<QCheckBox*>(QString::number(IDC_SUM1));
    m_sum8 = findChild<QCheckBox*>(QString::number(IDC_SUM8));
    const int fields[] = {IDC_LAYERS, IDC_TRACK_PATH, IDC_COPY_PROTECT, IDC_REGION,
                          IDC_DVD_DISC_ID};
    for (size_t i = 0; i < std::size(fields); ++i)
        m_dvdFields[i] = findChild<QLabel*>(QString::number(fields[i]));
    // QCheckBox emits clicked for the user's clicks but not for setChecked, so EnableControls can
    // set the boxes without running these handlers.
    QObject::connect(m_sum1, &QCheckBox::clicked, m_sum1, [this] { OnSum1(); });
    QObject::connect(m_sum8, &QCheckBox::clicked, m_sum8, [this] { OnSum8(); });
    QCheckBox* blank = BlankTestBox();
    QObject::connect(blank, &QCheckBox::clicked, blank, [this] {
        rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
        if (!settings) return;
        // The setting is flipped rather than read from the box; the HINT_CONTROLS update then lets
        // the views follow it.
        settings->BlankTest = settings->BlankTest ? 0 : 1;
        if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_CONTROLS);
    });
}

CYRNMainView::~CYRNMainView() {
    // Nothing is deleted here: BuildPage handed the annunciator to AddGraph in a unique_ptr, and
    // this pointer only borrows it.
    m_pDvdAnnun = nullptr;
}

void CYRNMainView::DoDataExchange(fw::CDataExchange& dx) {
    CRVKMainView::DoDataExchange(dx);
    views::DvdViewForm& f = SharedDvdForm();
    // The order must match the ids in the constructor, since text i is exchanged with label i.
    std::string* const texts[] = {&f.Layers, &f.TrackPath, &f.CopyProtect, &f.Region,
                                  &f.DiscIdText};
    for (size_t i = 0; i < std::size(texts); ++i)
        if (m_dvdFields[i]) fw::DDX_Text(dx, m_dvdFields[i], *texts[i]);
}

void CYRNMainView::BuildPage() {
    rvk::GetDocumentContext().SetMainTestView(this);
    SetGraphBackground(15);
    if (!m_pDoc) m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    for (int k = 0; k < 7; ++k)
        m_pGraphs[k] = AddGraph(std::make_unique<CMainGraph>(this, m_pDoc, k), kDvdGraphPlaces[k]);
    // Without error rates in the document there is no annunciator, so every later use of
    // m_pDvdAnnun checks for null.
    if (m_pDoc && m_pDoc->ErrorRates)
        m_pDvdAnnun = AddGraph(std::make_unique<CDVDAnnun>(this, m_pDoc), kDvdAnnunciatorPlace);
    // A document loaded from a file has its results already and no run will deliver them, so they
    // are put into the new page here.
    if (m_pDoc && m_pDoc->LoadedFromFile) {
        if (m_pDoc->ErrorRates)
            m_pDoc->ErrorRates->SetItemValues(m_pDoc->ErrorRateResults,
                                              measure::kDvdErrorRateItemCount);
        if (m_pDvdAnnun)
            m_pDvdAnnun->SetGrade(int(m_pDoc->ErrorRateResults[CDVDAnnun::kGradeItem]));
        for (CMainGraph* graph : m_pGraphs)
            if (graph && graph->m_pPlot) graph->m_pPlot->ShowWholeSeries();
    }
}

// Needs a document: m_pDoc is used unchecked, and UpdateDiscInfo tests it first.
views::DvdDiscFacts CYRNMainView::DvdFacts() const {
    views::DvdDiscFacts facts;
    facts.Disc = DiscFacts();
    // Index 6 is byte 2 of the layer descriptor, which therefore begins at index 4.
    facts.LayerByte = m_pDoc->DvdPhysicalFormat[6];
    facts.CopyProtectionType = m_pDoc->CopyProtectionType();
    facts.RegionByte = m_pDoc->DvdCopyright[5];
    facts.SafeDisc = m_pDoc->SafeDiscFound != 0;
    return facts;
}

void CYRNMainView::ApplyBoxStates(const views::DvdBoxStates& boxes) {
    StartButton()->setEnabled(boxes.StartStopEnabled);
    StopButton()->setEnabled(boxes.StartStopEnabled);
    // An empty optional leaves the boxes as they are, while one that holds false disables them;
    // the test is for presence, the dereference for the value.
    if (boxes.SumEnabled) {
        m_sum1->setEnabled(*boxes.SumEnabled);
        m_sum8->setEnabled(*boxes.SumEnabled);
    }
    if (boxes.BlankTestEnabled) BlankTestBox()->setEnabled(*boxes.BlankTestEnabled);
}

void CYRNMainView::UpdateDiscInfo() {
    if (!m_pDoc) return;
    ApplyBoxStates(views::UpdateDvdDiscInfo(DvdFacts(), false, SharedForm(), SharedDvdForm()));
}

void CYRNMainView::EnableControls() {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (settings) {
        // With analog only (2) the error tests are dropped from the settings before the boxes are
        // set from them, so both Sum boxes come out unchecked.
        if (settings->CDTests == 2) {
            settings->DVDTests = 0;
            AnalogBox()->setChecked(true);
        }
        m_sum1->setChecked(settings->DVDTests & measure::kRunSum1);
        m_sum8->setChecked(settings->DVDTests & measure::kRunSum8);
        BlankTestBox()->setChecked(settings->BlankTest != 0);
    }
    // A blank disc has nothing for the Sum tests to read. Without a disc the boxes keep their
    // enabled state.
    if (m_pDoc && m_pDoc->DiscInfo.DiscPresent) {
        const bool blank = m_pDoc->DiscInfo.DiscKind == kDiscKindBlank;
        m_sum1->setEnabled(!blank);
        m_sum8->setEnabled(!blank);
    }
    CRVKMainView::EnableControls();
}

// Flips one kind's bit and leaves the other alone, so Sum1 and Sum8 can both be selected. From
// analog only, choosing Sum8 sets its bit and CDTests to 0; choosing it again clears the bit but
// does not bring analog back.
void CYRNMainView::OnSumBox(int bit) {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (!settings) return;
    if (settings->DVDTests & bit) {
        settings->DVDTests &= ~bit;
    } else {
        settings->DVDTests |= bit;
        // Analog only gives way to a chosen error test.
        if (settings->CDTests == 2) settings->CDTests = 0;
    }
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_CONTROLS);
}

void CYRNMainView::OnSum8() {
    OnSumBox(int(measure::kRunSum8));
}

void CYRNMainView::OnSum1() {
    OnSumBox(int(measure::kRunSum1));
}

void CYRNMainView::UpdateAnnunciator() {
    if (!m_pDvdAnnun || !m_pDoc) return;
    const uint32_t kind = m_pDoc->MeasureKind;
    std::string text;
    // Later lines overwrite earlier ones: if several bits are set, ANALOG wins over Sum8 and Sum8
    // over Sum1. With no bit set the text is empty.
    if (kind & measure::kRunSum1) text = "Sum1";
    if (kind & measure::kRunSum8) text = "Sum8";
    if (kind & measure::kRunAnalog) text = "ANALOG";
    m_pDvdAnnun->SetCellText(text, CDVDAnnun::kKindItem);
    const uint32_t runs = m_pDoc->RunKinds;
    for (const int item : kSum8Items)
        m_pDvdAnnun->ShowCell(item, !(runs & measure::kRunSum8));
    for (const int item : kSum1Items)
        m_pDvdAnnun->ShowCell(item, !(runs & measure::kRunSum1));
    // Has to come after both loops. Item 6 is in both lists, so after a Sum8 run alone the Sum1
    // loop would treat it as not run; the combined mask settles it for either kind.
    m_pDvdAnnun->ShowCell(measure::kDvdUncrChannel, !(runs & measure::kRunErrorTests));
    SetGrade(int(m_pDoc->ErrorRateResults[CDVDAnnun::kGradeItem]));
}

void CYRNMainView::SetGrade(int grade) {
    if (m_pDvdAnnun) m_pDvdAnnun->SetGrade(grade);
}

// Fits the x axes to the disc with 5% to spare when AutoX is on. A disc of 2048000 sectors gives
// 4.0 * 1.05 = 4.2, with 0.84, a fifth of that, as the second scale value.
void CYRNMainView::RescaleGraphs() {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    if (!settings || !settings->AutoX || !m_pDoc || !m_pDoc->DiscInfo.DiscPresent) return;
    const double xmax = m_pDoc->DiscInfo.SectorCount / kSectorsPerGigabyte * 1.05;
    // Bits 5-6 hold the layer count less one, so 0x20 gives 1, a disc of two layers.
    const bool twoLayers = ((m_pDoc->DvdPhysicalFormat[6] >> 5) & 3) == 1;
    for (int k = 0; k < 7; ++k) {
        CMainGraph* graph = m_pGraphs[k];
        if (!graph) continue;
        // The chart record gets the same limit as the graph, so that settings and display agree.
        settings->MainCharts[size_t(ChartRecord(k))].xmax = float(xmax);
        graph->ApplyTimeScale(xmax, xmax * 0.2, 3);
        if (graph->m_pTimeLabels) graph->m_pTimeLabels->SetFormat(xmax < 10 ? 1 : 0);
        if (!twoLayers) {
            graph->RemoveVerticalLines();
        } else if (graph->GetVerticalLines().empty()) {
            const auto& record = settings->MainCharts[size_t(ChartRecord(k))];
            graph->AddVerticalLine(m_pDoc->Layer0End / kSectorsPerGigabyte, record.ymin,
                                   record.ymax, 0, 2);
        }
    }
    update();
}

void CYRNMainView::SaveGraphAxes(int graph) {
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    // The index is checked before use because m_pGraphs has seven entries, 0 to 6.
    if (!settings || graph < 0 || graph > 6 || !m_pGraphs[graph]) return;
    m_pGraphs[graph]->ReadAxes(settings->MainCharts[size_t(ChartRecord(graph))]);
}

intptr_t CYRNMainView::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == WM_START_TEST) return OnStartTestMessage();
    // The whole wParam must equal the id; a command with anything in its upper bits goes to the
    // base class.
    if (msg == fw::WM_COMMAND && (wParam == unsigned(IDC_SUM1) || wParam == unsigned(IDC_SUM8))) {
        wParam == unsigned(IDC_SUM1) ? OnSum1() : OnSum8();
        return 0;
    }
    return CRVKMainView::OnMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Starting the kinds

bool CYRNMainView::StartTest() {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    auto* doc = dynamic_cast<CDVDDoc*>(m_pDoc);
    rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    // Cleared before the first check, so that a refusal leaves -1 and callers mark no outcome for
    // a kind that was never tried.
    m_failedStatus = -1;
    if (!doc || !doc->m_pDevice || !settings) return false;
    CRVKDevice& drive = *doc->m_pDevice;
    const uint32_t s = doc->StartAt, e = doc->StopAt;
    // Unsigned, a stop before the start would pass the length check.
    if (e <= s) {
        fw::AfxMessageBox(views::kStartNotBeforeStop, fw::MB_ICONSTOP);
        return false;
    }
    // The stop is exclusive in this count: 1000 to 1128 is just long enough, 1000 to 1127 is
    // refused.
    if (e - s < kMinimumSectors) {
        fw::AfxMessageBox("Test must be at least 128 sectors");
        return false;
    }
    drive.m_session = 0;
    const bool blank = doc->DiscInfo.DiscKind == kDiscKindBlank;
    if (!(settings->DVDTests & measure::kRunErrorTests) && settings->CDTests == 0 &&
        !settings->BlankTest) {
        fw::AfxMessageBox("No Test Selected!\n\rPlease select Sum1, Sum8, Analog, or Blank");
        return false;
    }
    if (settings->BlankTest && !blank) {
        fw::AfxMessageBox("Disc is Not Blank!", fw::MB_ICONERROR);
        return false;
    }
    // A blank disc's refused reads would count as a clean parity test.
    if (blank && !settings->BlankTest) {
        fw::AfxMessageBox("Disc is Blank!");
        return false;
    }
    // StartFurtherPass raises CalPassCount to 1 and calls StartTest for the second range.
    // StartNextKind skips kinds marked in RunKinds, so the low five bits are cleared here first.
    if (rvk::GetDocumentContext().CalibrationDisc() == kDvdSlCalibrationDisc &&
        doc->CalPassCount == 1)
        doc->RunKinds &= ~0x1Fu;
    drive.Seek(s);
    // ShowTestComplete divides the sectors done by this length to get the final percentage.
    drive.m_testLength = e - s;
    return StartNextKind(s, e);
}

// Call only after StartTest's checks: the document cast throws and the settings pointer is
// dereferenced if either is missing. m_failedStatus is set before each start, so that false with
// -1 means nothing was left to run and false with another value means that kind failed.
bool CYRNMainView::StartNextKind(uint32_t s, uint32_t e) {
    auto& doc = dynamic_cast<CDVDDoc&>(*m_pDoc);
    const rvk::shell::MainFrameSettings& settings = *views::GetViewContext().FrameSettings();
    const uint32_t runs = doc.RunKinds;
    if (doc.DiscInfo.DiscKind == kDiscKindBlank && settings.BlankTest) {
        m_failedStatus = kBlankStatus;
        if (!doc.StartBlankTest(s, e)) return false;
        doc.TestState = views::kBlankTest;
        return true;
    }
    // The list sets the order, Sum8 before Sum1. The first kind found is returned even if its
    // start fails; the next one is not tried in its place.
    for (const uint32_t kind : {measure::kRunSum8, measure::kRunSum1})
        if ((uint32_t(settings.DVDTests) & kind) && !(runs & kind)) {
            doc.MeasureKind = kind;
            m_failedStatus = kErrorTestStatus;
            return doc.StartErrorTest(s, e);
        }
    if (settings.CDTests != 0 && !(runs & measure::kRunAnalog)) return StartAnalogKind(s, e);
    return false;
}

bool CYRNMainView::StartAnalogKind(uint32_t s, uint32_t e) {
    CRVKDoc& doc = *m_pDoc;
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings& settings = *frame.FrameSettings();
    const bool css = doc.CopyProtectionType() == kCss;
    const bool module = rvk::GetDocumentContext().ModulePresent();
    // This refusal comes before m_failedStatus is set. StartFurtherPass reads the remaining -1 as
    // a test that simply finishes, not as a failed one. Automation gets no box, which would hold
    // up an unattended run.
    if (css && !module) {
        if (!settings.Automation)
            fw::AfxMessageBox("Cannot perform BJ test on CSS Video disc", fw::MB_ICONERROR);
        return false;
    }
    doc.MeasureKind = measure::kRunAnalog;
    if (css && !settings.Automation) {
        fw::WaitBox notice("NOTICE: Jitter cannot be measured on CSS video disc");
        // Waits three seconds while still serving messages, so the notice can be painted.
        fw::WaitAndPumpMessages(3000);
    }
    frame.FrameCommand(ID_SHOW_ANALOG);
    m_failedStatus = kAnalogStatus;
    return doc.StartAnalogTest(s, e);
}

intptr_t CYRNMainView::OnStartTestMessage() {
    // Read and cleared at once: non-zero means StartFurtherPass posted this start, and a value
    // left behind would make the next plain start look chained.
    const uint32_t state = m_chainedState;
    m_chainedState = 0;
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc) return 0;
    if (!state) {
        StartTest();
        return 0;
    }
    CRVKDoc& doc = *m_pDoc;
    // A Stop while the next kind waited ends the test as stopped.
    if (g_testThreadBlock.Abort) {
        doc.TestOutcomes[kErrorTestStatus] = 4;
        EndFinishedTest(state);
        return 0;
    }
    // TestEnding is still 2 from the pass that posted this start, and OnTestDone ignores end
    // messages while it is not zero. It must be 0 before the new run can end.
    doc.TestEnding = 0;
    if (StartTest()) return 0;
    // The check keeps -1 from becoming a huge index in the size_t cast.
    if (m_failedStatus >= 0) doc.TestOutcomes[size_t(m_failedStatus)] = 4;
    // Marks the end as in progress again while EndFinishedTest pumps messages; that call sets it
    // back to 0.
    doc.TestEnding = 2;
    EndFinishedTest(state);
    return 0;
}
