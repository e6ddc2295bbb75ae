/*
 * Owns the graph windows and turns their page fractions into device rectangles. Drawing first
 * makes sure BuildPage has run, then paints the windows in the order they were added, so a later
 * one covers an earlier one where they overlap.
 */
#include "chartkit/QCPage.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "chartkit/QCColorTable.h"

namespace rvk::chartkit {

QCPage::QCPage() = default;

QCPage::~QCPage() = default;

void QCPage::EnsureBuilt() {
    // BuildPage may draw or ask for the page again; it runs once all the same.
    if (m_built || m_building) return;
    m_building = true;
    BuildPage();
    m_building = false;
    m_built = true;
}

void QCPage::Rebuild() {
    RemoveAllGraphs();
    // Must be cleared first, since EnsureBuilt returns at once on a built page.
    m_built = false;
    EnsureBuilt();
    InvalidatePage();
}

void QCPage::Adopt(std::unique_ptr<QCGraphWnd> graph, const QCRect& at) {
    if (!graph) return;
    // Page, placement and background are set before InitGraph, so a builder can read them and
    // choose its own background.
    graph->m_page = this;
    graph->m_placement = SafeFractions(at);
    graph->SetBackgroundColor(m_graphBackground);
    QCGraphWnd* raw = graph.get();
    // Growing the vector moves only the owning pointers, so raw stays valid for InitGraph.
    m_graphs.push_back(std::move(graph));
    raw->InitGraph();
    InvalidatePage();
}

void QCPage::RemoveGraph(const QCGraphWnd* graph) {
    std::erase_if(m_graphs, [graph](const auto& g) { return g.get() == graph; });
    InvalidatePage();
}

bool QCPage::HasGraph(const QCGraphWnd* graph) const {
    return graph && std::any_of(m_graphs.begin(), m_graphs.end(),
                                [graph](const auto& g) { return g.get() == graph; });
}

void QCPage::RemoveAllGraphs() {
    m_graphs.clear();
    InvalidatePage();
}

void QCPage::Draw(QPainter& painter, const QRectF& area) {
    EnsureBuilt();
    painter.fillRect(area, QCColor(m_pageColor));
    for (const auto& graph : m_graphs)
        graph->Draw(painter, PlaceRect(graph->GetPlacement(), area));
}

void QCPage::Render(QPaintDevice& device) {
    QPainter painter(&device);
    Draw(painter, QRectF(0, 0, device.width(), device.height()));
}

QCRect QCPage::SafeFractions(const QCRect& at) {
    // NaN is tested first because clamp would pass it through.
    auto safe = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    const double l = safe(at.left), r = safe(at.right), t = safe(at.top), b = safe(at.bottom);
    // Swapped edges are put in order: left 0.8 and right -0.2 become 0 and 0.8.
    return QCRect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

QRectF QCPage::PlaceRect(const QCRect& at, const QRectF& area) {
    // Fraction 0.25 of an area starting at 100 and 400 wide lands at 200; windows sharing a
    // fraction share that edge.
    return QRectF(
        QPointF(area.left() + at.left * area.width(), area.top() + at.top * area.height()),
        QPointF(area.left() + at.right * area.width(), area.top() + at.bottom * area.height()));
}

} // namespace rvk::chartkit
