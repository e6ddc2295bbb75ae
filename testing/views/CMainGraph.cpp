/*
 * Builds one strip chart from its channel number, which picks the title, the colour, the axis
 * record and the series in the document. InitGraph reads the axis record once; later changes come
 * through ApplyTimeScale, and ReadAxes hands the current axes back for saving. MediaMode chooses
 * between CD and DVD titles, records and step width when the graph is built.
 */
#include "CMainGraph.h"

#include <array>

#include "CRVKDoc.h"
#include "ChartAxes.h"
#include "MainFrameSettings.h"
#include "MediaMode.h"
#include "ViewContext.h"

namespace ck = rvk::chartkit;
using rvk::shell::ChartAxes;

namespace {

// What a channel looks like in each media mode; the colour is the same in both.
struct ChannelLook {
    const char* cdTitle;
    const char* dvdTitle;
    int color;
};

// The index is the channel number, so the order must stay. Colours may repeat: 12 serves channels
// 6 and 11, and 6 serves channels 5 and 13.
constexpr std::array<ChannelLook, kChannelCount> kChannels = {{
    {"BLER", "PI Bytes", 1},
    {"E11", "PIE", 2},
    {"E21", "PIF", 3},
    {"E31", "PO Bytes", 4},
    {"E12", "POE", 5},
    {"E22", "POF", 6},
    {"E32", "UNCR", 12},
    {"Reflectivity (%)", "Reflectivity (%)", 8},
    {"I11/Itop", "Modulation", 9},
    {"I3/Itop", "Resolution", 10},
    {"Beta (%)", "Beta (%)", 11},
    {"Focus", "Focus", 12},
    {"Tracking", "Tracking", 13},
    {"Jitter (nS)", "Jitter (%)", 6},
}};

// The DVD charts' records follow the fourteen CD ones.
constexpr int kDvdRecordOffset = 14;

bool KnownChannel(int channel) {
    return channel >= 0 && channel < kChannelCount;
}

// The channel's chart record: the main frame's, else the one a new profile holds; a blank
// record for a channel that has none.
ChartAxes ChannelRecord(int channel) {
    // Tested before the offset is added: on a DVD, channel -1 would otherwise become record 13,
    // which belongs to a CD chart.
    if (channel < 0) return ChartAxes{};
    const rvk::shell::MainFrameSettings* settings = rvk::views::GetViewContext().FrameSettings();
    const rvk::shell::MainCharts& charts =
        settings ? settings->MainCharts : rvk::shell::MainFrameSettings::DefaultMainCharts();
    // Channel 7 uses record 7 on a CD and record 21 on a DVD.
    const int index = channel + (MediaMode == kMediaDvd ? kDvdRecordOffset : 0);
    if (index < 0 || index >= static_cast<int>(charts.size())) return ChartAxes{};
    return charts[static_cast<std::size_t>(index)];
}

} // namespace

CMainGraph::CMainGraph(ck::QCPage*, CRVKDoc* document, int channel)
    : m_pDoc(document), m_channel(channel),
      m_colorNumber(KnownChannel(channel) ? kChannels[static_cast<std::size_t>(channel)].color
                                          : 0) {}

CMainGraph::~CMainGraph() = default;

void CMainGraph::InitGraph() {
    SetFont("Arial", 8);
    SetPlotArea(0.13, 0.15, 0.95, 0.85, 15);
    // A copy, so a later change of the settings does not reach a graph already built.
    const ChartAxes record = ChannelRecord(m_channel);
    SetScales(record.xmin, record.ymin, record.xmax, record.ymax);
    // Beta runs negative: its time axis lies along the bottom, not through 0.
    SetIntercepts(0, m_channel == kChannelBeta ? record.ymin : 0);
    m_pTimeAxis = AddAxis(ck::QCAxis::kTime, record.xtik, record.xsmtik);
    m_pValueAxis = AddAxis(ck::QCAxis::kValue, record.ytik, record.ysmtik);
    // The two intensity ratios lie between 0 and 1: two decimals.
    const bool ratio = m_channel == kChannelI11 || m_channel == kChannelI3;
    m_pValueLabels = AddAxisLabels(*m_pValueAxis, ratio ? 1 : 0);
    m_pTimeLabels = AddAxisLabels(*m_pTimeAxis, 0);
    SetColor(m_colorNumber);
    // An unknown channel keeps its axes but gets neither title nor plot.
    if (!KnownChannel(m_channel)) return;
    const ChannelLook& look = kChannels[static_cast<std::size_t>(m_channel)];
    AddTitle(MediaMode == kMediaDvd ? look.dvdTitle : look.cdTitle);
    // Without a series m_pPlot stays null, so whoever uses it has to test it first.
    if (!m_pDoc || !m_pDoc->ChannelSeries[m_channel]) return;
    // One point a second on a CD, the time axis in minutes.
    const double xStep = MediaMode == kMediaDvd ? 0.0005 : 1.0 / 60;
    // On a CD 90 points reach 90 / 60 = 1.5 minutes; on a DVD 2000 points advance the axis by 2000
    // * 0.0005 = 1.
    m_pPlot = AddRealTimePlot(*m_pDoc->ChannelSeries[m_channel], xStep);
}

void CMainGraph::ApplyTimeScale(double maxMinutes, double tick, int smallTicks) {
    ck::QCAxis& axis = GetTimeAxis();
    // The range starts at 0 whatever minimum the chart record held.
    axis.SetRange(0, maxMinutes);
    axis.SetTick(tick);
    axis.SetSmallTicks(smallTicks);
    Invalidate();
}

void CMainGraph::ReadAxes(ChartAxes& record) const {
    // The records keep floats.
    const ck::QCAxis& time = GetTimeAxis();
    const ck::QCAxis& value = GetValueAxis();
    record.xmin = static_cast<float>(time.GetMin());
    record.xmax = static_cast<float>(time.GetMax());
    record.xtik = static_cast<float>(time.GetTick());
    record.xsmtik = time.GetSmallTicks();
    record.ymin = static_cast<float>(value.GetMin());
    record.ymax = static_cast<float>(value.GetMax());
    record.ytik = static_cast<float>(value.GetTick());
    record.ysmtik = value.GetSmallTicks();
}
