#pragma once
// A graph window with live content: plots bound to a document's series and annunciators over
// a result object, drawn from the data as they are at each drawing.
#include <memory>
#include <vector>

#include "chartkit/QCAnnunciator.h"
#include "chartkit/QCGraphWnd.h"
#include "chartkit/QCRTPlot.h"

namespace rvk::chartkit {

class QCDynData;
class QCResultData;

class QCRTGraphWnd : public QCGraphWnd {
public:
    QCRTGraphWnd();
    ~QCRTGraphWnd() override;

    // A plot of the series in the current colour, one point every xStep along the time axis.
    QCRTPlot* AddRealTimePlot(const QCDynData& series, double xStep);
    // An annunciator filling the window, in the current font; `decimals` for its values.
    QCAnnunciator* AddAnnunciator(const QCResultData& results, int rows, int columns,
                                  std::vector<int> cellColors, std::vector<int> textColors,
                                  int frameColor, int decimals);

    std::size_t GetPlotCount() const { return m_plots.size(); }
    QCRTPlot* GetPlot(std::size_t i) const {
        return i < m_plots.size() ? m_plots[i].get() : nullptr;
    }
    // Empties every plot of the window; the series stay as they are.
    void ClearPlots();

protected:
    void DrawData(QPainter& painter, const QRectF& window, const QCPlotMap& map) const override;

private:
    std::vector<std::unique_ptr<QCRTPlot>> m_plots;
    std::vector<std::unique_ptr<QCAnnunciator>> m_annunciators;
};

} // namespace rvk::chartkit
