#pragma once
// A page drawn into an image, with graph windows built by a function in place of InitGraph.
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

#include "chartkit/QCColorTable.h"
#include "chartkit/QCPage.h"
#include "chartkit/QCRTGraphWnd.h"

namespace rvk::chartkit::test {

class BuiltGraph : public QCRTGraphWnd {
public:
    explicit BuiltGraph(std::function<void(QCRTGraphWnd&)> build) : m_build(std::move(build)) {}
    void InitGraph() override {
        ++initCount;
        if (m_build) m_build(*this);
    }
    int initCount = 0;

private:
    std::function<void(QCRTGraphWnd&)> m_build;
};

// A page that counts the window's requests to be drawn again.
class CountingPage : public QCPage {
public:
    void InvalidatePage() override { ++invalidations; }
    int invalidations = 0;
};

struct DrawnPage {
    CountingPage page;
    QImage image{400, 300, QImage::Format_RGB32};

    BuiltGraph* Add(std::function<void(QCRTGraphWnd&)> build, QCRect at = {0, 0, 1, 1}) {
        return page.AddGraph(std::make_unique<BuiltGraph>(std::move(build)), at);
    }
    void Render() { page.Render(image); }
    QRectF Window(const QCGraphWnd& graph) const {
        return QCPage::PlaceRect(graph.GetPlacement(), QRectF(image.rect()));
    }
    QCPlotMap Map(const QCGraphWnd& graph) const { return graph.PlotMap(Window(graph)); }
    bool Is(double x, double y, int color) const {
        return image.pixel(static_cast<int>(x), static_cast<int>(y)) == QCColor(color).rgb();
    }
};

} // namespace rvk::chartkit::test
