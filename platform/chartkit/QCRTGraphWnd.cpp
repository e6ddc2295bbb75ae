/*
 * Owns the plots and annunciators of a graph window and draws them in the order they were added,
 * all plots before the annunciators. The window's current colour or font is read when an object is
 * added, so it must be set beforehand.
 */
#include "chartkit/QCRTGraphWnd.h"

#include <QPainter>

#include "chartkit/QCColorTable.h"

namespace rvk::chartkit {

QCRTGraphWnd::QCRTGraphWnd() = default;

QCRTGraphWnd::~QCRTGraphWnd() = default;

QCRTPlot* QCRTGraphWnd::AddRealTimePlot(const QCDynData& series, double xStep) {
    // The plot holds a reference to the series, so the series must outlive the plot.
    m_plots.push_back(std::make_unique<QCRTPlot>(series, xStep, QCColor(GetColor())));
    // The pointer survives later additions, since a growing vector moves only the unique_ptrs.
    return m_plots.back().get();
}

QCAnnunciator* QCRTGraphWnd::AddAnnunciator(const QCResultData& results, int rows, int columns,
                                            std::vector<int> cellColors,
                                            std::vector<int> textColors, int frameColor,
                                            int decimals) {
    m_annunciators.push_back(
        std::make_unique<QCAnnunciator>(results, rows, columns, std::move(cellColors),
                                        std::move(textColors), frameColor, GetFont(), decimals));
    return m_annunciators.back().get();
}

void QCRTGraphWnd::ClearPlots() {
    for (auto& plot : m_plots)
        plot->Clear();
}

void QCRTGraphWnd::DrawData(QPainter& painter, const QRectF& window, const QCPlotMap& map) const {
    for (const auto& plot : m_plots)
        plot->Draw(painter, map);
    if (m_annunciators.empty()) return;
    // Annunciators fill the whole window, not the plot area.
    painter.save();
    painter.setClipRect(window);
    for (const auto& annunciator : m_annunciators)
        annunciator->Draw(painter, window);
    painter.restore();
}

} // namespace rvk::chartkit
