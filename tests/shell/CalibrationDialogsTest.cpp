// The calibration dialogs: the results dialog the end of a calibration pass fills through the
// main frame (its headings by reference disc, its life from the first pass that finds none to
// the operator's Close), and the Preferences page of offsets and gains with its exchange and
// modified flag.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cmath>
#include <string>

#include "CCalResult.h"
#include "CCalibrate.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "ShellDocumentContext.h"
#include "framework/MessageBoxScript.h"

using namespace rvk::framework;
using rvk::measure::Calibration;
using rvk::measure::CalibrationCount;

namespace {

using Column5 = std::array<std::string, 5>;
const Column5 kEmpty{};

// The five texts of a pass, "<tag> 1" .. "<tag> 5".
std::array<std::string, 5> PassTexts(const std::string& tag) {
    std::array<std::string, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = tag + " " + std::to_string(i + 1);
    return texts;
}

class CalResultTest : public testing::Test {
protected:
    void SetUp() override { theApp.CommandLine.CalibrationDisc = 0; }
    void TearDown() override {
        theApp.CommandLine.CalibrationDisc = 0;
        if (frame.CalResultDlg) frame.CalResultDlg->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The items of a column as the dialog shows them.
    static std::array<std::string, 5> Column(CCalResult& dialog, int first) {
        std::array<std::string, 5> texts;
        for (int i = 0; i < 5; ++i)
            texts[size_t(i)] = dialog.GetDlgItemText(first + i);
        return texts;
    }
    static void FreeClosed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CMainFrame frame;
};

// The column headings follow the reference disc chosen when the dialog opens.
TEST_F(CalResultTest, HeadingsByTheReferenceDisc) {
    using Headings = std::array<std::string, 4>;
    const std::pair<int, Headings> cases[] = {
        {0, {"Trk 20", "Trk 29", "Band 3", "Band 6"}},
        {1, {"Trk 6", "Trk 29", "Band 3", "Band 6"}},
        {2, {"Trk 20", "Trk 26", "Band 3", "Band 6"}},
        {3, {"Trk 23", "Trk 29", "Band 3", "Band 6"}},
        {4, {"Trk 4", "Trk 29", "Band 3", "Band 6"}},
        {5, {"Trk 20", "Trk 29", "Band 3", "Band 6"}},
        {6, {"Trk 20", "Trk 29", "Band 3", "Band 6"}},
    };
    for (const auto& [disc, headings] : cases) {
        SCOPED_TRACE(disc);
        theApp.CommandLine.CalibrationDisc = disc;
        frame.ShowCalibrationResults(CCalResult::IDC_CD_FIRST_PASS, PassTexts("a"));
        ASSERT_NE(frame.CalResultDlg, nullptr);
        CCalResult& dialog = *frame.CalResultDlg;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isModal());
        EXPECT_EQ(dialog.windowTitle(), "Analog Calibration");
        EXPECT_EQ(dialog.ShownHeadings(), headings);
        EXPECT_EQ(CCalResult::Headings(disc), headings);
        // The headings stay those of the opening while the dialog is open.
        theApp.CommandLine.CalibrationDisc = disc == 1 ? 4 : 1;
        frame.ShowCalibrationResults(CCalResult::IDC_CD_SECOND_PASS, PassTexts("b"));
        EXPECT_EQ(frame.CalResultDlg, &dialog);
        EXPECT_EQ(dialog.ShownHeadings(), headings);
        dialog.findChild<QPushButton*>("Close")->click();
        EXPECT_EQ(frame.CalResultDlg, nullptr);
        FreeClosed();
    }
}

// Each pass writes its column into the open dialog; a dialog the operator closed between the
// passes is made again, empty, and the second pass's column goes into the new one. The closed
// one frees itself, and nothing reaches it after.
TEST_F(CalResultTest, ClosedBetweenPassesANewOneWithEmptyFields) {
    enum Close { CloseButton, Escape, CloseBox };
    for (Close how : {CloseButton, Escape, CloseBox}) {
        SCOPED_TRACE(int(how));
        frame.ShowCalibrationResults(CCalResult::IDC_CD_FIRST_PASS, PassTexts("first"));
        QPointer<CCalResult> first = frame.CalResultDlg;
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(Column(*first, CCalResult::IDC_CD_FIRST_PASS), PassTexts("first"));
        EXPECT_EQ(Column(*first, CCalResult::IDC_CD_SECOND_PASS), kEmpty);

        if (how == CloseButton) first->findChild<QPushButton*>("Close")->click();
        if (how == Escape) QTest::keyClick(first.data(), Qt::Key_Escape);
        if (how == CloseBox) first->close();
        EXPECT_EQ(frame.CalResultDlg, nullptr);
        EXPECT_FALSE(first->isVisible());
        FreeClosed();
        EXPECT_TRUE(first.isNull()) << "the closed dialog freed itself";

        frame.ShowCalibrationResults(CCalResult::IDC_CD_SECOND_PASS, PassTexts("second"));
        ASSERT_NE(frame.CalResultDlg, nullptr);
        CCalResult& again = *frame.CalResultDlg;
        EXPECT_TRUE(again.isVisible());
        EXPECT_EQ(Column(again, CCalResult::IDC_CD_FIRST_PASS), kEmpty);
        EXPECT_EQ(Column(again, CCalResult::IDC_CD_SECOND_PASS), PassTexts("second"));

        // A later run writes into the same dialog; what it does not overwrite stays.
        frame.ShowCalibrationResults(CCalResult::IDC_DVD_FIRST_PASS, PassTexts("dvd"));
        EXPECT_EQ(frame.CalResultDlg, &again);
        EXPECT_EQ(Column(again, CCalResult::IDC_CD_SECOND_PASS), PassTexts("second"));
        EXPECT_EQ(Column(again, CCalResult::IDC_DVD_FIRST_PASS), PassTexts("dvd"));
        again.DestroyWindow();
        EXPECT_EQ(frame.CalResultDlg, nullptr);
        FreeClosed();
    }
}

// The views reach the dialog through their context, as the end of a pass does.
TEST_F(CalResultTest, TheViewsContextShowsTheResults) {
    CMainFrame* saved = theApp.m_pMainWnd;
    theApp.m_pMainWnd = &frame;
    rvk::ShellDocumentContext context(theApp);
    rvk::views::ViewContext& views = context;
    views.ShowCalibrationResults(CCalResult::IDC_CD_FIRST_PASS, PassTexts("ctx"));
    ASSERT_NE(frame.CalResultDlg, nullptr);
    EXPECT_EQ(Column(*frame.CalResultDlg, CCalResult::IDC_CD_FIRST_PASS), PassTexts("ctx"));
    theApp.m_pMainWnd = nullptr;
    views.ShowCalibrationResults(CCalResult::IDC_CD_SECOND_PASS, PassTexts("none"));
    theApp.m_pMainWnd = saved;
    EXPECT_EQ(Column(*frame.CalResultDlg, CCalResult::IDC_CD_SECOND_PASS), kEmpty)
        << "without a main frame nothing is shown";
}

class CCalibrateTest : public testing::Test {
protected:
    // Settings with a value of its own in every offset and gain.
    static Calibration Distinct() {
        Calibration c;
        for (size_t i = 0; i < CalibrationCount; ++i)
            c[i] = {0.25f * float(i) - 1.0f, 1.0f + 0.125f * float(i)};
        return c;
    }
    QLineEdit* Edit(const char* name) { return page.findChild<QLineEdit*>(name); }

    CCalibrate page;
    MessageBoxScript boxes;
};

// The page's layout: the CD rows REF, I11, I3 and Beta shown, its Jitter row and the DVD group
// hidden.
TEST_F(CCalibrateTest, DefaultsAndLayout) {
    for (size_t i = 0; i < CalibrationCount; ++i)
        EXPECT_EQ(page.Values[i], (rvk::measure::CalibrationPair{0.0f, 1.0f})) << i;
    EXPECT_EQ(page.Modified, 0);
    EXPECT_EQ(page.windowTitle(), "Analog Calibration");
    EXPECT_EQ(page.TemplateId(), 229);
    page.CreateModeless();
    for (const char* row : {"REF", "I11", "I3", "Beta", "Jitter"})
        for (const char* column : {" Offset", " Gain"}) {
            const std::string name = std::string("CD ") + row + column;
            QLineEdit* edit = Edit(name.c_str());
            ASSERT_NE(edit, nullptr) << name;
            EXPECT_EQ(edit->isVisible(), std::string(row) != "Jitter") << name;
        }
    QGroupBox* dvd = nullptr;
    for (QGroupBox* group : page.findChildren<QGroupBox*>())
        if (group->title() == "DVD") dvd = group;
    ASSERT_NE(dvd, nullptr);
    EXPECT_FALSE(dvd->isVisible());
    page.DestroyWindow();
}

// The ten CD fields go both ways as numbers; every other value comes back as it went in.
TEST_F(CCalibrateTest, ExchangesTheTenCdFieldsAndHoldsTheRest) {
    const Calibration settings = Distinct();
    page.Values = settings;
    page.CreateModeless(false);
    EXPECT_EQ(Edit("CD REF Offset")->text(), "-1");
    EXPECT_EQ(Edit("CD I11 Gain")->text(), "1.125");
    EXPECT_EQ(Edit("CD Jitter Offset")->text(), "0");
    EXPECT_EQ(Edit("CD Jitter Gain")->text(), "1.5");

    const char* const rows[5] = {"REF", "I11", "I3", "Beta", "Jitter"};
    for (int r = 0; r < 5; ++r) {
        Edit(("CD " + std::string(rows[r]) + " Offset").c_str())->setText(QString::number(10 + r));
        Edit(("CD " + std::string(rows[r]) + " Gain").c_str())->setText(QString::number(r) + ".5");
    }
    // Blanks around a number are allowed; exponents too.
    Edit("CD I3 Gain")->setText("  2.5e0 ");
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(boxes.Count(), 0u);
    for (size_t i = 0; i < CalibrationCount; ++i) {
        SCOPED_TRACE(i);
        if (i <= rvk::measure::CalCdJITTER) {
            EXPECT_EQ(page.Values[i].offset, float(10 + i));
            EXPECT_EQ(page.Values[i].gain, float(i) + 0.5f);
        } else {
            EXPECT_EQ(page.Values[i], settings[i]) << "held unchanged";
        }
    }
    EXPECT_EQ(page.Modified, 0) << "text set by the program is no edit";
    page.DestroyWindow();
}

// A text that is no finite number is refused with the number prompt, the page stays and the
// value is kept; every text tried is refused the same way.
TEST_F(CCalibrateTest, RefusesWhatIsNoFiniteNumber) {
    page.Values = Distinct();
    page.CreateModeless(false);
    const float kept = page.Values[rvk::measure::CalCdI3].gain;
    for (const char* text : {"inf", "-inf", "nan", "NAN(1)", "1e39", "-3.5e38", "1e400", "", " ",
                             "abc", "1.5x", "0x", "1,5"}) {
        SCOPED_TRACE(text);
        const size_t before = boxes.Count();
        Edit("CD I3 Gain")->setText(text);
        EXPECT_FALSE(page.OnKillActive());
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Texts().back(), "CD I3 Gain: enter a number.");
        EXPECT_EQ(page.Values[rvk::measure::CalCdI3].gain, kept);
        EXPECT_TRUE(std::isfinite(page.Values[rvk::measure::CalCdI3].gain));
    }
    // The largest float and a hex float are numbers.
    for (const auto& [text, value] :
         {std::pair{"3.4e38", 3.4e38f}, std::pair{"-0x1p3", -8.0f}, std::pair{"1e-3", 1e-3f}}) {
        Edit("CD I3 Gain")->setText(text);
        EXPECT_TRUE(page.OnKillActive()) << text;
        EXPECT_EQ(page.Values[rvk::measure::CalCdI3].gain, value) << text;
    }
    page.DestroyWindow();
}

// Typing into any of the ten fields sets the page's flag and tells the sheet; the apply step
// clears both.
TEST_F(CCalibrateTest, AnEditMarksThePageModified) {
    std::vector<bool> told;
    page.SetChangeHandler([&](CPropertyPage& p, bool changed) {
        EXPECT_EQ(&p, &page);
        told.push_back(changed);
    });
    page.CreateModeless();
    EXPECT_TRUE(told.empty()) << "filling the fields is no change";
    for (const char* name : {"CD REF Offset", "CD Beta Gain"}) {
        SCOPED_TRACE(name);
        page.Modified = 0;
        page.SetModified(false);
        QTest::keyClicks(Edit(name), "7");
        EXPECT_EQ(page.Modified, 1);
        EXPECT_TRUE(page.IsChanged());
        EXPECT_EQ(told.back(), true);
    }
    EXPECT_TRUE(page.OnApply());
    page.DestroyWindow();
}

} // namespace
