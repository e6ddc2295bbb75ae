/*
 * Runs the life of a one-chart page: ask for channels, build the chart, rescale it to the disc,
 * print it, and store axes and choice at the end. The opening sets m_opened after a valid choice
 * and posts a message that triggers the build; painting, building and printing test that flag. The
 * graph reads the view's m_flags through a pointer, so the view's array must outlive it.
 */
#include "CSingleChartView.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "CRVKDoc.h"
#include "CSelectPlotsCD.h"
#include "CSelectPlotsDVD.h"
#include "CSingleDriveGraph.h"
#include "CommandIds.h"
#include "GraphScale.h"
#include "MainFrameSettings.h"
#include "MediaMode.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "chartkit/QCAxisLabels.h"
#include "chartkit/QCColorTable.h"
#include "framework/CCmdUI.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CPainterDC.h"
#include "framework/CPrintInfo.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"

namespace fw = rvk::framework;

namespace {

// Posted to the view by its opening: build the chart once the opening has returned.
constexpr uint32_t WM_BUILD_CHART = fw::WM_USER + 0x302;

// The last sector a CD can address (99:59:74): a damaged file's count draws a 100-minute axis.
constexpr uint32_t kLastCdSector = 449999;
constexpr double kDvdSectorsPerGigabyte = 512000;

} // namespace

IMPLEMENT_DYNCREATE(CSingleChartView, QCPageView)

CSingleChartView::CSingleChartView() {
    SetPageColor(7);
}

CSingleChartView::~CSingleChartView() {
    // OnDestroy may have run already; its m_destroyed flag makes this second call harmless.
    OnDestroy();
}

CRVKDoc* CSingleChartView::ChartDocument() const {
    // Gives null when the view's document is of another type, so callers have to test it.
    return dynamic_cast<CRVKDoc*>(GetDocument());
}

// Cancel leaves m_flags as they were. OK copies the marks back first and then returns 0 if none is
// set, so a result of 0 does not prove that the flags are unchanged.
int CSingleChartView::SelectPlots() {
    CSelectPlotsCD cd(this);
    CSelectPlotsDVD dvd(this);
    // Both dialogs are constructed but one is run; a mode other than CD takes the DVD one.
    CSelectPlots& dialog = MediaMode == kMediaCd ? static_cast<CSelectPlots&>(cd) : dvd;
    dialog.m_check = m_flags;
    if (dialog.DoModal() != fw::IDOK) return 0;
    m_flags = dialog.m_check;
    return std::any_of(m_flags.begin(), m_flags.end(), [](int f) { return f != 0; }) ? 1 : 0;
}

void CSingleChartView::OnInitialUpdate() {
    QCPageView::OnInitialUpdate();
    SetPageColor(15);
    // The choice stored by the last closed chart is preset in the dialog; without settings the
    // flags start at zero.
    if (const rvk::shell::MainFrameSettings* settings =
            rvk::views::GetViewContext().FrameSettings())
        std::copy(settings->ChartChannels.begin(), settings->ChartChannels.end(), m_flags.begin());
    if (!SelectPlots()) {
        auto* frame = dynamic_cast<fw::CMDIChildWnd*>(GetParentFrame());
        if (!frame) return;
        QPointer<fw::CMDIChildWnd> guard(frame);
        // The close waits for the event loop, so the frame is not closed inside its own opening.
        // The guard turns null if the frame is destroyed before then.
        QTimer::singleShot(0, frame, [guard] {
            if (guard) guard->RequestClose();
        });
        return;
    }
    m_opened = true;
    fw::PostMessage(GetSafeHwnd(), WM_BUILD_CHART);
}

intptr_t CSingleChartView::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == WM_BUILD_CHART) {
        // EnsureBuilt leads to BuildPage, which needs the choice that m_opened stands for.
        if (m_opened) EnsureBuilt();
        return 0;
    }
    return QCPageView::OnMessage(msg, wParam, lParam);
}

void CSingleChartView::paintEvent(QPaintEvent* event) {
    // The modal dialog runs an event loop, so a paint can arrive before any channel has been
    // chosen.
    if (m_opened) {
        QCPageView::paintEvent(event);
        return;
    }
    // Not opened (yet): the page's colour, no chart.
    QPainter painter(this);
    painter.fillRect(rect(), rvk::chartkit::QCColor(GetPageColor()));
}

void CSingleChartView::BuildPage() {
    if (!m_opened) return;
    SetGraphBackground(15);
    m_pGraph = AddGraph(std::make_unique<CSingleDriveGraph>(this, ChartDocument(), m_flags.data()),
                        {0, 0, 1, 1});
    // Called directly, without waiting for a document update, so that the time axis fits this disc
    // instead of the range in the stored record.
    OnUpdate(nullptr, HINT_RESCALE, nullptr);
}

void CSingleChartView::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    if (!(hint & HINT_RESCALE)) return;
    CRVKDoc* doc = ChartDocument();
    // The graph's axis pointers are null until its InitGraph has got that far, and without a disc
    // there is no length to scale to.
    if (!m_pGraph || !m_pGraph->m_pTimeAxis || !doc || !doc->DiscInfo.DiscPresent) return;
    rvk::chartkit::QCAxis& axis = *m_pGraph->m_pTimeAxis;
    const uint32_t sectors = doc->DiscInfo.SectorCount;
    // Removes the former layer break first; otherwise each rescale would add one more line.
    m_pGraph->RemoveVerticalLines();
    if (MediaMode == kMediaCd) {
        const rvk::views::TimeAxisScale scale =
            rvk::views::TimeAxisForSectors(std::min(sectors, kLastCdSector));
        axis.SetRange(0, scale.Max);
        axis.SetTick(scale.Tick);
        axis.SetSmallTicks(scale.SmallTicks);
    } else {
        // The axis ends 0.1 past the disc: 2,048,000 sectors give 4.0 + 0.1 = 4.1, with a tick
        // every 0.82. Below 10 the labels use format 1, from there on format 0.
        const float max = float(sectors) / 512000.0f + 0.1f;
        m_pGraph->m_pTimeLabels->SetFormat(max < 10.0f ? 1 : 0);
        axis.SetRange(0, max);
        axis.SetTick(max * 0.2);
        axis.SetSmallTicks(3);
        // Exactly two layers: the layer break, over the chart's whole value range.
        const int layerBits = (doc->DvdPhysicalFormat[6] >> 5) & 3;
        if (layerBits == 1) {
            const rvk::chartkit::QCAxis& value = m_pGraph->GetValueAxis();
            m_pGraph->SetColor(0);
            // Uses the same divisor as the axis, so a layer end at sector 1,024,000 is drawn at
            // 2.0.
            m_pGraph->AddVerticalLine(doc->Layer0End / kDvdSectorsPerGigabyte, value.DrawMin(),
                                      value.DrawMax(), 0, 2);
        }
    }
    m_pGraph->Invalidate();
}

void CSingleChartView::OnChart() {
    if (!m_opened || !SelectPlots()) return;
    // The axes on screen stay with the old first channel; the new one's record applies.
    if (m_pGraph) m_pGraph->SaveAxisSettings();
    // Cleared so that nothing uses the old graph through this pointer during the rebuild;
    // BuildPage sets it to the new one.
    m_pGraph = nullptr;
    Rebuild();
}

void CSingleChartView::RefreshChart() {
    if (!m_pGraph) return;
    for (int c = 0; c < kChannelCount; ++c)
        if (m_pGraph->m_series[size_t(c)]) m_pGraph->RefreshChannelSeries(c);
}

void CSingleChartView::OnDestroy() {
    // Reached from the destructor too; a second pass would store axes and flags again.
    if (m_destroyed) return;
    m_destroyed = true;
    // An opening that chose nothing stores nothing.
    if (!m_opened) return;
    // HasGraph confirms that the page still holds the graph before its axes are read.
    if (m_pGraph && HasGraph(m_pGraph)) m_pGraph->SaveAxisSettings();
    if (rvk::shell::MainFrameSettings* settings = rvk::views::GetViewContext().FrameSettings())
        std::copy(m_flags.begin(), m_flags.end(), settings->ChartChannels.begin());
}

bool CSingleChartView::OnPreparePrinting(fw::CPrintInfo* info) {
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void CSingleChartView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    // A print job can start before the posted build message has been handled.
    if (m_opened) EnsureBuilt();
    QCPageView::OnBeginPrinting(dc, info);
}

void CSingleChartView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    auto* painterDc = dynamic_cast<fw::CPainterDC*>(dc);
    if (!m_opened || !painterDc || !painterDc->Painter()) return;
    const fw::CRect& r = info->m_rectDraw;
    Draw(*painterDc->Painter(), QRectF(r.left, r.top, r.Width(), r.Height()));
}

bool CSingleChartView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    if (id != ID_CHART && id != ID_FILE_PRINT && id != ID_FILE_PRINT_PREVIEW)
        return QCPageView::OnCmdMsg(id, ui);
    // A call with a CCmdUI asks for the command's state, so it enables the item and must not run
    // the command.
    if (ui) {
        ui->Enable(true);
        return true;
    }
    if (id == ID_CHART) OnChart();
    if (id == ID_FILE_PRINT) OnFilePrint();
    if (id == ID_FILE_PRINT_PREVIEW) OnFilePrintPreview();
    return true;
}
