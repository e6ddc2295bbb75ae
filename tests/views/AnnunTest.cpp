#include <gtest/gtest.h>

#include <string>

#include "CAnalogAnnun.h"
#include "CAnnun.h"
#include "ViewGraphFixture.h"

namespace rvk::views::test {
namespace {

using rvk::chartkit::kAlarmColor;
using rvk::chartkit::QCAnnunciator;

constexpr rvk::chartkit::QCRect kPanel{0.0, 0.07, 0.75, 0.49};

// A point of the cell clear of its texts.
bool CellDrawnIn(GraphPage& p, const rvk::chartkit::QCGraphWnd& window, const QCAnnunciator& a,
                 std::size_t item, int color) {
    const QRectF cell = a.CellRect(item, p.d.Window(window));
    return p.d.Is(cell.left() + 3, cell.top() + 3, color);
}

// A panel built on its result object: three rows of `columns` cells over it, every cell
// drawn in its row's colour (17, 16, 19) or, in a totals column, 14. No limits are set, so no
// cell is in alarm.
template <class Panel>
const QCAnnunciator* BuildGrid(GraphPage& p, rvk::chartkit::QCResultData* results, int columns,
                               bool totalsColumn) {
    p.program.frame = false;
    Panel* panel = p.Add<Panel>(kPanel, results);
    const QCAnnunciator* a = panel->m_pAnnunciator;
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    EXPECT_EQ(&a->GetResults(), results);
    EXPECT_EQ(a->GetRows(), 3);
    EXPECT_EQ(a->GetColumns(), columns);
    EXPECT_EQ(results->GetItemCount(), std::size_t(3 * columns));
    p.d.Render();
    const int rowColors[] = {17, 16, 19};
    const std::size_t width = std::size_t(columns);
    for (std::size_t item = 0; item < results->GetItemCount(); ++item) {
        SCOPED_TRACE(item);
        const int color = totalsColumn && item % width == width - 1 ? 14 : rowColors[item / width];
        EXPECT_EQ(a->CellColor(item), color);
        EXPECT_TRUE(CellDrawnIn(p, *panel, *a, item, color));
    }
    // The frame in colour 12, at the left edge of a middle-row cell.
    const QRectF cell = a->CellRect(width + 1, p.d.Window(*panel));
    EXPECT_TRUE(p.d.Is(cell.left(), cell.center().y() + 5, 12));
    return a;
}

TEST(Annun, ErrorRatesInThreeRowsOfEightEachEndingInTheTotalsColour) {
    GraphPage p;
    const QCAnnunciator* a = BuildGrid<CAnnun>(p, p.doc->ErrorRates.get(), 8, true);
    ASSERT_NE(a, nullptr);
    p.doc->ErrorRates->SetItemValue(0, 12.34f);
    EXPECT_EQ(a->ValueText(0).toStdString(), "12.3");
}

TEST(Annun, AnalogValuesInThreeRowsOfSeven) {
    GraphPage p;
    const QCAnnunciator* a = BuildGrid<CAnalogAnnun>(p, p.doc->AnalogValues.get(), 7, false);
    ASSERT_NE(a, nullptr);
    p.doc->AnalogValues->SetItemValue(kMinRef, 0.456f);
    EXPECT_EQ(a->ValueText(kMinRef).toStdString(), "0.46");
}

TEST(Annun, SetGradeShowsTheLetterAndRedrawsOnlyTheGradeCell) {
    GraphPage p;
    p.program.frame = false;
    CAnnun* annun = p.Add<CAnnun>(kPanel, p.doc->ErrorRates.get());
    struct Case {
        int grade;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "GRADE A"}, Case{1, "GRADE B"}, Case{2, "GRADE C"}, Case{3, "GRADE D"},
          Case{4, "GRADE F"}, Case{5, "GRADE -"}, Case{-1, "GRADE -"}}) {
        SCOPED_TRACE(c.grade);
        const int drawn = p.d.page.invalidations;
        annun->SetGrade(c.grade);
        EXPECT_EQ(annun->m_pAnnunciator->ValueText(23).toStdString(), c.text);
        EXPECT_GT(p.d.page.invalidations, drawn);
    }

    // A and F differ in the grade cell only.
    annun->SetGrade(0);
    p.d.Render();
    const QImage gradeA = p.d.image.copy();
    annun->SetGrade(4);
    p.d.Render();
    const QRect grade = annun->m_pAnnunciator->CellRect(23, p.d.Window(*annun)).toAlignedRect();
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < gradeA.height(); ++y)
        for (int x = 0; x < gradeA.width(); ++x)
            if (gradeA.pixel(x, y) != p.d.image.pixel(x, y))
                ++(grade.contains(x, y) ? changedInside : changedOutside);
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(changedOutside, 0);

    // The grade cell shows its text a little below its middle and not the item's name: bands
    // across the cell at fractions of the window's height.
    const QRectF window = p.d.Window(*annun);
    auto inkIn = [&](double top, double bottom) {
        const QRgb fill = rvk::chartkit::QCColor(14).rgb();
        int ink = 0;
        for (int y = int(window.top() + top * window.height());
             y < int(window.top() + bottom * window.height()); ++y)
            for (int x = grade.left() + 2; x < grade.right() - 2; ++x)
                ink += p.d.image.pixel(x, y) != fill;
        return ink;
    };
    EXPECT_EQ(inkIn(0.69, 0.76), 0); // where the name would be
    EXPECT_GT(inkIn(0.78, 0.84), 0);
    EXPECT_EQ(inkIn(0.87, 0.99), 0); // where the value would be
}

// Limits changed in the settings reach the result object when a panel is built, so a newly
// opened view shows them; its cells show the alarm against them.
TEST(Annun, BuildingAPanelAppliesTheCurrentLimits) {
    GraphPage p;
    p.doc->ErrorRates->SetItemValue(0, 300); // Ave BLER
    p.doc->AnalogValues->SetItemValue(kMinBeta, -4);

    p.program.AlarmLimits.AVBLER = 220.1f;
    p.program.AlarmLimits.MINBETACD = -5.1f;
    CAnnun* first = p.Add<CAnnun>(kPanel, p.doc->ErrorRates.get());
    CAnalogAnnun* firstAnalog = p.Add<CAnalogAnnun>(kPanel, p.doc->AnalogValues.get());
    EXPECT_EQ(p.doc->ErrorRates->GetHighLimit(0), 220.1f);
    EXPECT_EQ(p.doc->AnalogValues->GetLowLimit(kMinBeta), -5.1f);
    EXPECT_EQ(first->m_pAnnunciator->CellColor(0), kAlarmColor);
    EXPECT_EQ(firstAnalog->m_pAnnunciator->CellColor(kMinBeta), 17);

    p.program.AlarmLimits.AVBLER = 400.1f;
    p.program.AlarmLimits.MINBETACD = -3.1f;
    p.d.page.RemoveAllGraphs();
    CAnnun* second = p.Add<CAnnun>(kPanel, p.doc->ErrorRates.get());
    CAnalogAnnun* secondAnalog = p.Add<CAnalogAnnun>(kPanel, p.doc->AnalogValues.get());
    EXPECT_EQ(p.doc->ErrorRates->GetHighLimit(0), 400.1f);
    EXPECT_EQ(p.doc->AnalogValues->GetLowLimit(kMinBeta), -3.1f);
    EXPECT_EQ(second->m_pAnnunciator->CellColor(0), 17);
    EXPECT_EQ(secondAnalog->m_pAnnunciator->CellColor(kMinBeta), kAlarmColor);
    p.d.Render();
    EXPECT_TRUE(
        CellDrawnIn(p, *secondAnalog, *secondAnalog->m_pAnnunciator, kMinBeta, kAlarmColor));
}

} // namespace
} // namespace rvk::views::test
