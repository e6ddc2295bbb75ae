#pragma once
// The annunciator of a result panel over a whole window: one cell per result item, row after
// row, black text on pale rows (the first row's cells 17, the second's 16, the others' 19),
// totals in a last column of their own colour (14), the frame in colour 12.
namespace rvk::chartkit {
class QCAnnunciator;
class QCRTGraphWnd;
class QCResultData;
} // namespace rvk::chartkit

namespace rvk::views {

rvk::chartkit::QCAnnunciator* AddResultPanel(rvk::chartkit::QCRTGraphWnd& window,
                                             const rvk::chartkit::QCResultData& results, int rows,
                                             int columns, bool totalsColumn, int decimals);

} // namespace rvk::views
