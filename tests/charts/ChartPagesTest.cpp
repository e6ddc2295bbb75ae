// The Print All pages built on a document: where the charts go and how short time axes
// print their numbers.
#include <gtest/gtest.h>

#include "CAllAnalogChartView.h"
#include "CAllErrorChartView.h"
#include "CMainGraph.h"
#include "CMessage.h"
#include "SummaryFixture.h"
#include "chartkit/QCAxis.h"
#include "chartkit/QCAxisLabels.h"

namespace summary_test {
namespace {

class ChartPagesTest : public SummaryFixture, public testing::Test {
protected:
    void SetUp() override { doc->m_bAutoDelete = false; }
    template <class Page> std::unique_ptr<Page> Built() {
        auto page = std::make_unique<Page>();
        doc->AddView(page.get());
        page->EnsureBuilt();
        return page;
    }
    template <class Page> void Leave(std::unique_ptr<Page>& page) { doc->RemoveView(page.get()); }
};

TEST_F(ChartPagesTest, CdErrorChartsSitInTheirCellsAndKeepTheirNumbers) {
    auto page = Built<CAllErrorChartView>();
    // E11, E21, E31 on top, E12, E22, E32 in the middle, BLER bottom left; the panel beside.
    const int rowOf[7] = {2, 0, 0, 0, 1, 1, 1};
    const int columnOf[7] = {0, 0, 1, 2, 0, 1, 2};
    for (int channel = 0; channel < 7; ++channel) {
        const auto& at = page->m_pGraphs[channel]->GetPlacement();
        const auto cell = CAllChartsView::Cell(columnOf[channel], rowOf[channel]);
        EXPECT_EQ(at.left, cell.left) << channel;
        EXPECT_EQ(at.top, cell.top) << channel;
        EXPECT_EQ(page->m_pGraphs[channel]->m_pTimeLabels->GetFormat(), 0) << channel;
    }
    EXPECT_EQ(page->m_pMessage->GetPlacement().left, 0.34);
    EXPECT_EQ(page->m_pMessage->GetPlacement().top, 0.67);
    // The panel: what its test lines say without an error-rate test.
    bool bare = false;
    for (size_t i = 0; i < page->m_pMessage->GetTextCount(); ++i)
        bare |= page->m_pMessage->GetText(i).contains("Test Date:\nTest Speed:\n");
    EXPECT_TRUE(bare);
    // The logo file beside the program.
    EXPECT_TRUE(page->m_pMessage->HasBitmap(0));
    Leave(page);
}

TEST_F(ChartPagesTest, ShortTimeAxesPrintTwoDecimals) {
    struct Case {
        int mode;
        bool analog;
        float xmax;
        int format;
    };
    const Case cases[] = {
        {kMediaDvd, false, 9.99f, 1}, {kMediaDvd, false, 10.0f, 0}, {kMediaCd, false, 9.99f, 0},
        {kMediaCd, true, 9.99f, 1},   {kMediaCd, true, 10.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.analog ? " analog " : " error ") +
                     std::to_string(c.xmax));
        MediaMode = c.mode;
        // A DVD's charts read the records after the CD's fourteen.
        frame.settings.MainCharts[(c.analog ? 7 : 0) + (c.mode == kMediaDvd ? 14 : 0)].xmax =
            c.xmax;
        if (c.analog) {
            auto page = Built<CAllAnalogChartView>();
            for (CMainGraph* g : page->m_pGraphs)
                EXPECT_EQ(g->m_pTimeLabels->GetFormat(), c.format);
            Leave(page);
        } else {
            auto page = Built<CAllErrorChartView>();
            for (CMainGraph* g : page->m_pGraphs)
                EXPECT_EQ(g->m_pTimeLabels->GetFormat(), c.format);
            Leave(page);
        }
    }
}

} // namespace
} // namespace summary_test
