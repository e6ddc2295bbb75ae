#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ChartDrawFixture.h"
#include "chartkit/QCResultData.h"

namespace rvk::chartkit::test {
namespace {

// Two rows of three cells over five items: the sixth cell stays empty.
struct Panel {
    QCResultData results{"Error Rates", {"Ave BLER", "Ave E11", "Ave E21", "Peak BLER", "GRADE"}};
    DrawnPage d;
    QCAnnunciator* annun = nullptr;
    BuiltGraph* graph = nullptr;

    Panel() {
        graph = d.Add(
            [&](QCRTGraphWnd& w) {
                w.SetFont("Arial", 8);
                annun =
                    w.AddAnnunciator(results, 2, 3, {17, 17, 14, 16, 16}, {0, 0, 0, 0, 1}, 12, 1);
            },
            {0, 0.5, 1, 1});
    }
    // A point inside the cell clear of its texts.
    bool CellIs(std::size_t item, int color) {
        d.Render();
        const QRectF cell = annun->CellRect(item, d.Window(*graph));
        return d.Is(cell.left() + 4, cell.top() + 4, color);
    }
};

TEST(QCAnnunciatorDraw, CellsLieInItemOrderRowAfterRowInTheirColours) {
    Panel p;
    const QRectF window = p.d.Window(*p.graph);
    EXPECT_EQ(p.annun->CellRect(0, window).topLeft(), window.topLeft());
    EXPECT_EQ(p.annun->CellRect(2, window).left(), window.left() + window.width() * 2 / 3);
    EXPECT_EQ(p.annun->CellRect(3, window).left(), window.left());
    EXPECT_EQ(p.annun->CellRect(3, window).top(), window.center().y());
    EXPECT_TRUE(p.annun->CellRect(6, window).isEmpty());
    const std::vector<int> colors = {17, 17, 14, 16, 16};
    for (std::size_t i = 0; i < colors.size(); ++i)
        EXPECT_TRUE(p.CellIs(i, colors[i])) << i;
    // The frame around a cell.
    const QRectF cell = p.annun->CellRect(1, window);
    EXPECT_TRUE(p.d.Is(cell.left(), cell.center().y() + 3, 12));
}

TEST(QCAnnunciatorDraw, CellTakesTheAlarmColourWhileItsItemIsInAlarm) {
    struct Case {
        float low, high, value;
        bool checked;
        bool alarm;
    };
    for (const Case& c :
         {Case{-1, 10, 5, true, false}, Case{-1, 10, 10, true, true}, Case{-1, 10, 12, true, true},
          Case{2, 10, 1, true, true}, Case{-1, 10, 12, false, false}}) {
        SCOPED_TRACE(c.value);
        Panel p;
        p.results.SetLowLimit(1, c.low);
        p.results.SetHighLimit(1, c.high);
        p.results.SetAlarmCheck(1, c.checked);
        p.results.SetItemValue(1, c.value);
        EXPECT_EQ(p.annun->CellColor(1), c.alarm ? kAlarmColor : 17);
        EXPECT_TRUE(p.CellIs(1, c.alarm ? kAlarmColor : 17));
        EXPECT_TRUE(p.CellIs(0, 17));
        // Back within the limits, the cell's own colour returns.
        p.results.SetItemValue(1, 5);
        EXPECT_TRUE(p.CellIs(1, 17));
    }
}

TEST(QCAnnunciatorDraw, ValuesShowInTheirFormatOrTheTextSetForThem) {
    Panel p;
    p.results.SetItemValue(0, 12.345f);
    EXPECT_EQ(p.annun->ValueText(0).toStdString(), "12.3");
    p.results.SetItemValue(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.annun->ValueText(0).toStdString(), "-");
    p.annun->SetValueText(4, QStringLiteral("GRADE A"));
    EXPECT_EQ(p.annun->ValueText(4).toStdString(), "GRADE A");
    p.annun->ClearValueText(4);
    EXPECT_EQ(p.annun->ValueText(4).toStdString(), "0.0");
}

// An item's own places: a value place elsewhere draws its text there, a place of zero size
// hides the text, and the cell's default places are left clear.
TEST(QCAnnunciatorDraw, ItemGeometryMovesOrHidesItsTexts) {
    auto inkIn = [](const QImage& image, const QRectF& r, QRgb background) {
        int ink = 0;
        for (int y = static_cast<int>(r.top()) + 2; y < static_cast<int>(r.bottom()) - 2; ++y)
            for (int x = static_cast<int>(r.left()) + 2; x < static_cast<int>(r.right()) - 2; ++x)
                ink += image.pixel(x, y) != background;
        return ink;
    };
    Panel p;
    p.annun->SetValueText(4, QStringLiteral("GRADE F"));
    p.d.Render();
    const QRectF window = p.d.Window(*p.graph);
    const QRectF cell = p.annun->CellRect(4, window);
    const QRgb fill = QCColor(16).rgb();
    ASSERT_GT(inkIn(p.d.image, cell, fill), 0);

    // Label hidden, value moved into the cell's top left quarter (fractions of the window).
    const QCRect quarter{cell.left() / window.width(), 0.5,
                         (cell.left() + cell.width() / 2) / window.width(), 0.75};
    p.annun->SetLabelGeometry(4, QCRect{0.5, 0.8, 0.5, 0.8});
    p.annun->SetValueGeometry(4, quarter);
    p.d.Render();
    const QRectF topLeft(cell.left(), cell.top(), cell.width() / 2, cell.height() / 2);
    const QRectF bottom(cell.left(), cell.center().y(), cell.width(), cell.height() / 2);
    const QRectF topRight(cell.center().x(), cell.top(), cell.width() / 2, cell.height() / 2);
    EXPECT_GT(inkIn(p.d.image, topLeft, fill), 0);
    EXPECT_EQ(inkIn(p.d.image, bottom, fill), 0);
    EXPECT_EQ(inkIn(p.d.image, topRight.adjusted(cell.width() / 8, 0, 0, 0), fill), 0);
}

// A label is clipped to its place: one given a place too small for a letter leaves no ink,
// and its place is read back until it is given its cell again.
TEST(QCAnnunciatorDraw, ALabelInATinyPlaceLeavesNoInk) {
    Panel p;
    p.annun->SetValueText(0, QString());
    p.d.Render();
    const QRectF window = p.d.Window(*p.graph);
    const QRectF cell = p.annun->CellRect(0, window);
    const QRgb fill = QCColor(17).rgb();
    // Inside the cell, clear of its frame.
    auto ink = [&] {
        int n = 0;
        for (int y = int(cell.top()) + 2; y < int(cell.bottom()) - 2; ++y)
            for (int x = int(cell.left()) + 2; x < int(cell.right()) - 2; ++x)
                n += p.d.image.pixel(x, y) != fill;
        return n;
    };
    ASSERT_GT(ink(), 0);
    EXPECT_FALSE(p.annun->LabelGeometry(0).has_value());
    // A thousandth of the window at the label's own middle: unclipped, the text would spread
    // over the cell from there.
    const double x = (cell.center().x() - window.left()) / window.width();
    const double y = (cell.top() + cell.height() / 4 - window.top()) / window.height();
    const QCRect tiny{x, y, x + 0.001, y + 0.001};
    p.annun->SetLabelGeometry(0, tiny);
    ASSERT_TRUE(p.annun->LabelGeometry(0).has_value());
    EXPECT_EQ(p.annun->LabelGeometry(0)->left, x);
    p.d.Render();
    EXPECT_EQ(ink(), 0);
    p.annun->ResetLabelGeometry(0);
    p.d.Render();
    EXPECT_GT(ink(), 0);
}

TEST(QCAnnunciatorDraw, DegenerateGridsDrawNothingAndColoursOutsideTheTableAreBlack) {
    QCResultData results("Analog Values", {"REF", "I11"});
    DrawnPage d;
    d.Add([&](QCRTGraphWnd& w) {
        w.AddAnnunciator(results, 0, 8, {}, {}, 12, 2);
        w.AddAnnunciator(results, -3, -3, {}, {}, -1, -9);
    });
    d.Render();
    EXPECT_TRUE(d.Is(200, 150, 15));
    EXPECT_EQ(QCColor(-1).rgb(), QCColor(0).rgb());
    EXPECT_EQ(QCColor(kColorCount).rgb(), QCColor(0).rgb());
}

} // namespace
} // namespace rvk::chartkit::test
