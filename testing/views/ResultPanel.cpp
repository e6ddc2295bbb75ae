/*
 * Builds a background and a text colour for each cell of a result table and has the window create
 * the annunciator that shows the results with them.
 */
#include "ResultPanel.h"

#include <cstddef>
#include <vector>

#include "chartkit/QCRTGraphWnd.h"

namespace rvk::views {

rvk::chartkit::QCAnnunciator* AddResultPanel(rvk::chartkit::QCRTGraphWnd& window,
                                             const rvk::chartkit::QCResultData& results, int rows,
                                             int columns, bool totalsColumn, int decimals) {
    constexpr int kRowColors[] = {17, 16, 19};
    constexpr int kTotalsColor = 14;
    constexpr int kTextColor = 0;
    constexpr int kFrameColor = 12;
    std::vector<int> cells;
    // Row-major order puts the colour of a cell at row * columns + column. With three columns and
    // a totals column, row 1 yields 16, 16, 14; the totals colour wins over the row's.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells.push_back(totalsColumn && column == columns - 1 ? kTotalsColor
                                                                  : kRowColors[row < 2 ? row : 2]);
    std::vector<int> text(cells.size(), kTextColor);
    window.SetFont("Arial", 8);
    return window.AddAnnunciator(results, rows, columns, std::move(cells), std::move(text),
                                 kFrameColor, decimals);
}

} // namespace rvk::views
