#pragma once
// The single chart: the chosen channels of a test document together over the whole disc,
// minutes on a CD, gigabytes on a DVD, on the axes of the chart record of the first chosen
// channel in the main frame's SingleCharts. Each channel's points are copied from the
// document into a buffer of its own, so a refresh reads them again.
#include <array>
#include <memory>
#include <vector>

#include "SampleRecord.h"
#include "chartkit/QCGraphWnd.h"
#include "chartkit/QCStaticData.h"

class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
} // namespace rvk::chartkit

class CSingleDriveGraph : public rvk::chartkit::QCGraphWnd {
public:
    static constexpr int kPoints = 5940;

    // flags: the view's fourteen channel flags, read from here on (not copied). The first
    // chosen channel is the one chosen now, and stays so.
    CSingleDriveGraph(rvk::chartkit::QCPage* page, CRVKDoc* document, const int* flags);
    ~CSingleDriveGraph() override;

    void InitGraph() override;
    void LoadAxisSettings();
    // The axes as the chart has them now into the record of the first chosen channel.
    void SaveAxisSettings();
    void AddChannelSeries(int channel);
    void RefreshChannelSeries(int channel);

    // The channel's colour number in the kit's table.
    static int ChannelColor(int channel);
    // The record of the first chosen channel in SingleCharts: the DVD ones follow the CD's.
    int RecordIndex() const;

    CRVKDoc* m_pDoc;
    const int* m_pFlags;
    // -1 when none was chosen at construction.
    int m_firstChannel = -1;
    float xmin = 0, ymin = 0, xmax = 0, ymax = 0, xtik = 0, ytik = 0, xintcpt = 0, yintcpt = 0;
    int xsmtik = 0, ysmtik = 0;
    std::vector<float> m_x;
    std::array<std::vector<float>, kChannelCount> m_y;
    std::array<std::unique_ptr<rvk::chartkit::QCStaticData>, kChannelCount> m_data;
    std::array<int, kChannelCount> m_series{};
    // Null until InitGraph.
    rvk::chartkit::QCAxis* m_pTimeAxis = nullptr;
    rvk::chartkit::QCAxis* m_pValueAxis = nullptr;
    rvk::chartkit::QCAxisLabels* m_pTimeLabels = nullptr;
    rvk::chartkit::QCAxisLabels* m_pValueLabels = nullptr;

private:
    // The document's points of the channel into its buffer, the rest of it zero.
    void ReadChannel(int channel);
};
