#pragma once
// What every analog test view, CD or DVD, does beyond its page: it is the main frame's one
// analog view while it lives, the drive's blank-scan end goes to the document's receiver, and
// closing it hands a running test's end back to the main test view.
class CAnalogAnnun;
class CMainGraph;
class CRVKDoc;

namespace rvk::chartkit {
class QCPage;
struct QCRect;
} // namespace rvk::chartkit
namespace rvk::framework {
class CView;
} // namespace rvk::framework

namespace rvk::views {

void RegisterAnalogView(rvk::framework::CView* view);
void UnregisterAnalogView(rvk::framework::CView* view, CRVKDoc* doc);
void RouteAnalogViewEnds(CRVKDoc* doc);

// The analog page: graph g shows channel 7 + g (REF, I11 or MOD, I3 or RES, BETA, Focus,
// Tracking, JITTER), the analog annunciator at its place; a loaded test shows its results and
// whole series. Returns the annunciator, none without the document's "Analog Values".
CAnalogAnnun* AddAnalogPage(rvk::chartkit::QCPage& page, CRVKDoc* doc, CMainGraph* (&graphs)[7],
                            const rvk::chartkit::QCRect& annunciatorPlace);

} // namespace rvk::views
