/*
 * Draws the chosen channels as series over one shared time axis. Construction fixes the first
 * chosen channel and loads that channel's axis record; InitGraph then computes the x values,
 * creates axes and legend, and adds a series per set flag. Each channel has its own y buffer,
 * which a refresh refills in place before redrawing. SaveAxisSettings writes the current axes back
 * to the record they came from.
 */
#include "CSingleDriveGraph.h"

#include <algorithm>
#include <new>

#include "CRVKDoc.h"
#include "ChartAxes.h"
#include "MainFrameSettings.h"
#include "MediaMode.h"
#include "ViewContext.h"
#include "framework/MessageBox.h"

namespace fw = rvk::framework;
namespace ck = rvk::chartkit;

namespace {

void NoMemory() {
    fw::AfxMessageBox("Unable to allocate memory", fw::MB_OK | fw::MB_ICONSTOP);
}

// Null when there are no frame settings; loading then leaves the axis fields at zero and saving
// does nothing.
rvk::shell::SingleCharts* Records() {
    rvk::shell::MainFrameSettings* settings = rvk::views::GetViewContext().FrameSettings();
    return settings ? &settings->SingleCharts : nullptr;
}

} // namespace

CSingleDriveGraph::CSingleDriveGraph(ck::QCPage*, CRVKDoc* document, const int* flags)
    : m_pDoc(document), m_pFlags(flags) {
    // Stops at the lowest set flag. The flags may change later, but m_firstChannel does not, so a
    // save still reaches the record that was loaded.
    for (int c = 0; flags && c < kChannelCount; ++c)
        if (flags[c]) {
            m_firstChannel = c;
            break;
        }
    LoadAxisSettings();
}

CSingleDriveGraph::~CSingleDriveGraph() = default;

// The colour is the channel number plus one, so channel 0 has colour 1, apart from the two
// exceptions.
int CSingleDriveGraph::ChannelColor(int channel) {
    if (channel == kChannelE32) return 12;
    if (channel == kChannelJitter) return 6;
    return channel + 1;
}

int CSingleDriveGraph::RecordIndex() const {
    if (m_firstChannel < 0) return -1;
    // The 14 CD records come first: channel 3 uses record 3 on a CD and 3 + 14 = 17 on a DVD.
    return m_firstChannel + (MediaMode == kMediaDvd ? kChannelCount : 0);
}

void CSingleDriveGraph::LoadAxisSettings() {
    const rvk::shell::SingleCharts* records = Records();
    const int index = RecordIndex();
    if (!records || index < 0) return;
    const rvk::shell::ChartAxes& r = (*records)[size_t(index)];
    xmin = r.xmin, ymin = r.ymin, xmax = r.xmax, ymax = r.ymax;
    xtik = r.xtik, ytik = r.ytik, xintcpt = r.xintcpt, yintcpt = r.yintcpt;
    xsmtik = r.xsmtik, ysmtik = r.ysmtik;
}

void CSingleDriveGraph::SaveAxisSettings() {
    rvk::shell::SingleCharts* records = Records();
    const int index = RecordIndex();
    if (!records || index < 0) return;
    rvk::shell::ChartAxes& r = (*records)[size_t(index)];
    // The records keep floats.
    const ck::QCAxis& x = GetTimeAxis();
    const ck::QCAxis& y = GetValueAxis();
    r.xmin = float(x.GetMin()), r.xmax = float(x.GetMax()), r.xtik = float(x.GetTick());
    r.xsmtik = x.GetSmallTicks();
    r.ymin = float(y.GetMin()), r.ymax = float(y.GetMax()), r.ytik = float(y.GetTick());
    r.ysmtik = y.GetSmallTicks();
    // The time axis lies at y = yintcpt, the value axis at x = xintcpt.
    r.yintcpt = float(x.GetIntercept());
    r.xintcpt = float(y.GetIntercept());
}

void CSingleDriveGraph::InitGraph() {
    const bool cd = MediaMode == kMediaCd;
    try {
        m_x.resize(kPoints);
    } catch (const std::bad_alloc&) {
        // Returning here leaves the axis pointers null, which the view tests before rescaling.
        NoMemory();
        return;
    }
    // CD points are one second apart, so point 90 lies at 1.5 minutes; DVD points are 0.0005
    // apart, so point 90 lies at 0.045.
    for (int i = 0; i < kPoints; ++i)
        m_x[size_t(i)] = cd ? float(i) / 60 : float(i) * 0.0005f;
    SetPlotArea(0.12, 0.15, 0.95, 0.85, 15);
    SetScales(xmin, ymin, xmax, ymax);
    SetIntercepts(xintcpt, yintcpt);
    m_pValueAxis = AddAxis(ck::QCAxis::kValue, ytik, ysmtik);
    m_pTimeAxis = AddAxis(ck::QCAxis::kTime, xtik, xsmtik);
    m_pValueLabels = AddAxisLabels(*m_pValueAxis, 0);
    m_pTimeLabels = AddAxisLabels(*m_pTimeAxis, 0);
    SetFont("Arial", 14);
    AddAxisTitle(*m_pTimeAxis, cd ? "Minutes" : "GigaBytes");
    SetFont("Arial", 8);
    std::vector<std::string> legend;
    for (int c = 0; c < kChannelCount; ++c) {
        // Zero stands for a channel without a series; AddChannelSeries refuses a channel whose
        // handle is not zero.
        m_series[size_t(c)] = 0;
        if (!m_pFlags || !m_pFlags[c]) continue;
        std::string name = m_pDoc ? m_pDoc->ChannelShortNames[c] : std::string();
        // On a CD these two channels get fixed legend names in place of the document's.
        if (cd && c == kChannelI11) name = "I11";
        if (cd && c == kChannelI3) name = "I3";
        legend.push_back(name.substr(0, 41));
        AddChannelSeries(c);
    }
    AddLegend(std::move(legend), {0.84, 0.15, 0.95, 0.55});
}

void CSingleDriveGraph::ReadChannel(int channel) {
    std::vector<float>& y = m_y[size_t(channel)];
    // Cleared first, so points that the document does not supply are zero and no old values remain
    // after a refresh.
    std::fill(y.begin(), y.end(), 0.0f);
    if (m_pDoc && m_pDoc->ChannelSeries[channel])
        m_pDoc->ChannelSeries[channel]->ReadPoints(y.data(), y.size());
}

void CSingleDriveGraph::AddChannelSeries(int channel) {
    if (channel < 0 || channel >= kChannelCount || m_series[size_t(channel)] != 0) return;
    // The x values are missing if their allocation failed in InitGraph; x and y must have the same
    // length.
    if (m_x.size() != size_t(kPoints)) return;
    try {
        m_y[size_t(channel)].assign(kPoints, 0.0f);
    } catch (const std::bad_alloc&) {
        NoMemory();
        return;
    }
    const std::string name = m_pDoc ? m_pDoc->ChannelShortNames[channel] : std::string();
    // The data object is made on the zeroed buffer, and ReadChannel then fills that buffer without
    // resizing it.
    m_data[size_t(channel)] = std::make_unique<ck::QCStaticData>(name, m_x, m_y[size_t(channel)]);
    ReadChannel(channel);
    SetColor(ChannelColor(channel));
    m_series[size_t(channel)] = AddSeries(*m_data[size_t(channel)]);
}

void CSingleDriveGraph::RefreshChannelSeries(int channel) {
    // An empty buffer means that the channel was never added, so there is nothing to refresh.
    if (channel < 0 || channel >= kChannelCount || m_y[size_t(channel)].empty()) return;
    ReadChannel(channel);
    SetColor(ChannelColor(channel));
    if (m_series[size_t(channel)]) {
        SetSeriesColor(m_series[size_t(channel)], ChannelColor(channel));
        RedrawSeries(m_series[size_t(channel)]);
    }
}
