#pragma once
// A CD test document in a program of fake contexts, and a page drawn into an image for the
// test views' graph windows.
#include <memory>

#include "CRVKDoc.h"
#include "ChartDrawFixture.h"
#include "FakeDocumentContext.h"
#include "FakeViewContext.h"
#include "MediaMode.h"

namespace rvk::views::test {

// The media mode for the life of the object.
class MediaModeScope {
public:
    explicit MediaModeScope(int mode) : m_previous(MediaMode) { MediaMode = mode; }
    ~MediaModeScope() { MediaMode = m_previous; }
    MediaModeScope(const MediaModeScope&) = delete;
    MediaModeScope& operator=(const MediaModeScope&) = delete;

private:
    int m_previous;
};

struct GraphPage {
    FakeDocumentContext program;
    FakeViewContext frame;
    std::unique_ptr<CRVKDoc> doc;
    rvk::chartkit::test::DrawnPage d;

    explicit GraphPage(int mediaMode = kMediaCd) : m_mode(mediaMode) {
        d.image = QImage(800, 600, QImage::Format_RGB32);
        doc = std::make_unique<CRVKDoc>();
    }
    template <class Graph, class... Args> Graph* Add(rvk::chartkit::QCRect at, Args&&... args) {
        return d.page.AddGraph(
            std::make_unique<Graph>(&d.page, doc.get(), std::forward<Args>(args)...), at);
    }

private:
    MediaModeScope m_mode;
};

} // namespace rvk::views::test
