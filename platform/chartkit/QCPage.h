#pragma once
// A page of graph windows, drawn the same way on a screen widget, an image or paper: each
// window is placed at a rectangle of page fractions. A page is built once, by BuildPage, at
// its first drawing (or when the owner asks earlier); the page owns its windows.
#include <QRectF>

#include <cstddef>
#include <memory>
#include <vector>

#include "chartkit/QCGraphWnd.h"
#include "chartkit/QCRect.h"

class QPainter;
class QPaintDevice;

namespace rvk::chartkit {

class QCPage {
public:
    QCPage();
    virtual ~QCPage();
    QCPage(const QCPage&) = delete;
    QCPage& operator=(const QCPage&) = delete;

    // Creates the page's windows; runs once, from EnsureBuilt.
    virtual void BuildPage() {}
    void EnsureBuilt();
    bool IsBuilt() const { return m_built; }
    // Removes every window and builds the page again.
    void Rebuild();

    // Places the window at the page fractions, gives it the page's graph background and runs
    // its InitGraph; the page keeps it. Returns the window.
    template <class Graph> Graph* AddGraph(std::unique_ptr<Graph> graph, const QCRect& at) {
        Graph* raw = graph.get();
        Adopt(std::unique_ptr<QCGraphWnd>(std::move(graph)), at);
        return raw;
    }
    void RemoveGraph(const QCGraphWnd* graph);
    void RemoveAllGraphs();
    // True while the page holds the window (it was added and not removed).
    bool HasGraph(const QCGraphWnd* graph) const;
    std::size_t GetGraphCount() const { return m_graphs.size(); }
    QCGraphWnd* GetGraph(std::size_t i) const {
        return i < m_graphs.size() ? m_graphs[i].get() : nullptr;
    }

    // The colour numbers of the page and of the windows added from now on.
    void SetPageColor(int number) { m_pageColor = number; }
    int GetPageColor() const { return m_pageColor; }
    void SetGraphBackground(int number) { m_graphBackground = number; }

    // Builds the page when needed and draws it into `area` (device pixels).
    void Draw(QPainter& painter, const QRectF& area);
    // The same over the whole device: an image, a printer page.
    void Render(QPaintDevice& device);
    // Called when a window asks to be drawn again; a page on screen repaints.
    virtual void InvalidatePage() {}

    // Fractions held in 0..1 and ordered; NaN reads as 0.
    static QCRect SafeFractions(const QCRect& at);
    // Where fractions land in `area`.
    static QRectF PlaceRect(const QCRect& at, const QRectF& area);

private:
    void Adopt(std::unique_ptr<QCGraphWnd> graph, const QCRect& at);

    std::vector<std::unique_ptr<QCGraphWnd>> m_graphs;
    bool m_built = false;
    bool m_building = false;
    int m_pageColor = 15;
    int m_graphBackground = 15;
};

} // namespace rvk::chartkit
