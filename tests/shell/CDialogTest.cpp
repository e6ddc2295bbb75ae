/*
 * Checks the dialog framework from inside running dialogs. A callback is registered with
 * DialogDriver before DoModal, since that call returns only when the dialog ends; the callback
 * then reads controls, types and presses keys. The small dialog classes keep their edits and
 * members public, so a test can compare the two sides of the data exchange. The exchange tests
 * open no window and call UpdateData directly: false fills the controls from the members, true
 * reads them back, and a refusal shows up as a false result and a text in MessageBoxScript.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <string>

#include "DialogDriver.h"
#include "framework/CAnimateCtrl.h"
#include "framework/CDialog.h"
#include "framework/MessageBox.h"
#include "framework/MessageBoxScript.h"

using namespace rvk::framework;

namespace {

// A dialog with one text member behind one edit.
class NameDialog : public CDialog {
public:
    explicit NameDialog(bool endAtInit = false) : CDialog(300), m_endAtInit(endAtInit) {
        setObjectName("NameDialog");
        edit = new QLineEdit(this);
        auto* ok = new QPushButton("OK", this);
        // As the default button, OK is what Return in the edit presses; the first test confirms
        // the dialog that way.
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    std::string name;
    int inits = 0;
    QLineEdit* edit;

protected:
    bool OnInitDialog() override {
        ++inits;
        CDialog::OnInitDialog();
        // With endAtInit set, the dialog ends itself before it is shown, and 42 must come back as
        // the result of DoModal.
        if (m_endAtInit) EndDialog(42);
        return true;
    }
    // One function serves both directions: dx decides whether name goes into the edit or the
    // edit's text goes into name.
    void DoDataExchange(CDataExchange& dx) override { DDX_Text(dx, edit, name); }

private:
    bool m_endAtInit;
};

TEST(CDialogTest, OkTakesTheControlsCancelLeavesTheMembers) {
    DialogDriver driver;
    NameDialog dialog;
    dialog.name = "before";
    driver.WhenShown("NameDialog", [&](QDialog&) {
        EXPECT_EQ(dialog.edit->text(), "before");
        dialog.edit->setText("typed");
        QTest::keyClick(dialog.edit, Qt::Key_Escape);
    });
    // Escape ends the run without reading the controls, so "typed" stays in the edit and name
    // keeps "before".
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.name, "before");

    driver.WhenShown("NameDialog", [&](QDialog&) {
        EXPECT_EQ(dialog.edit->text(), "before"); // filled again at each opening
        dialog.edit->setText("after");
        QTest::keyClick(dialog.edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, "after");
    EXPECT_EQ(dialog.inits, 2);
}

TEST(CDialogTest, EndingDuringInitialisationNeverShowsTheDialog) {
    DialogDriver driver;
    NameDialog dialog(true);
    // If the dialog did appear, the callback would reject it, so DoModal would still return and
    // the checks would fail instead of hanging. The returned flag tells whether the callback ran.
    auto shown = driver.WhenShown("NameDialog", [](QDialog& d) { d.reject(); });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_FALSE(*shown);
    EXPECT_FALSE(dialog.isVisible());
}

// A whole number from 5 to 10 behind the labelled edit "Count", and one without a range, named
// only, last in the exchange.
class CountDialog : public CDialog {
public:
    CountDialog() : CDialog(302) {
        count = new QLineEdit(this);
        auto* label = new QLabel("&Count", this);
        // The buddy label gives the edit its name in prompts: "&Count" is reported as "Count",
        // without the shortcut mark.
        label->setBuddy(count);
        any = new QLineEdit(this);
        any->setObjectName("Any");
    }
    uint32_t countValue = 7, anyValue = 0;
    QLineEdit* count;
    QLineEdit* any;

protected:
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Text(dx, count, countValue);
        // The check receives the value and no edit, yet its prompt names Count, so it has to
        // follow the DDX_Text call of the field it checks.
        DDV_MinMaxUInt(dx, countValue, 5, 10);
        DDX_Text(dx, any, anyValue);
    }
};

TEST(CDataExchangeTest, WholeNumbersAreDigitsOnlyAndARangeNamesItsField) {
    MessageBoxScript boxes;
    CountDialog dialog;
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.count->text(), "7");
    const char* const range = "Count: enter a whole number from 5 to 10.";
    const char* const whole = "Any: enter a whole number.";
    // Each row holds the two typed texts, the expected prompt and the members afterwards.
    // 4294967295 is the largest uint32_t and is taken; 4294967296 is one more and must be refused,
    // not wrapped to 0.
    const struct {
        const char* count;
        const char* any;
        const char* prompt; // none: taken
        uint32_t countValue, anyValue;
    } cases[] = {
        {" 9 ", "4294967295", nullptr, 9, 4294967295u},
        {"007", "0", nullptr, 7, 0},
        // A number read is taken before its range refuses it; the dialog stays open on it.
        {"4", "0", range, 4, 0},
        {"11", "0", range, 11, 0},
        {"+5", "0", range, 7, 0},
        {"0x6", "0", range, 7, 0},
        {"6 1", "0", range, 7, 0},
        {"", "0", range, 7, 0},
        // The last field's unread text is refused when the exchange ends.
        {"8", "-1", whole, 8, 0},
        {"8", "4294967296", whole, 8, 0},
        {"8", "1.0", whole, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.any);
        // Resetting the members gives the expected numbers their meaning: after "+5" the 7 shows
        // that no number was read, while after "4" the member is 4 because the number was read
        // before the range check.
        dialog.countValue = 7;
        dialog.anyValue = 0;
        dialog.count->setText(c.count);
        dialog.any->setText(c.any);
        // The script keeps the boxes of earlier rows, so a row counts its own box as the
        // difference from this number.
        const size_t before = boxes.Count();
        EXPECT_EQ(dialog.UpdateData(true), c.prompt == nullptr);
        if (c.prompt) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), c.prompt);
        } else {
            EXPECT_EQ(boxes.Count(), before);
        }
        EXPECT_EQ(dialog.countValue, c.countValue);
        EXPECT_EQ(dialog.anyValue, c.anyValue);
    }
}

TEST(CDataExchangeTest, AFloatRangeAndMaximumCharacters) {
    MessageBoxScript boxes;
    struct Dialog : CDialog {
        Dialog() : CDialog(303) {
            rate = new QLineEdit(this);
            rate->setObjectName("Rate");
            letter = new QLineEdit(this);
            letter->setObjectName("Letter");
        }
        void DoDataExchange(CDataExchange& dx) override {
            DDX_Text(dx, rate, rateValue);
            DDV_MinMaxFloat(dx, rateValue, 0, 7350);
            DDX_Text(dx, letter, letterValue);
            // The call works in both directions: when filling, it limits the edit to one
            // character, so setting "AB" leaves "A"; when reading, it checks the length of the
            // value.
            DDV_MaxChars(dx, letterValue, 1);
        }
        float rateValue = 0.1f;
        std::string letterValue = "D";
        QLineEdit* rate;
        QLineEdit* letter;
    } dialog;
    dialog.UpdateData(false);
    // Shown, the edit takes one character.
    dialog.letter->setText("AB");
    EXPECT_EQ(dialog.letter->text(), "A");
    // One text above the range, one below, one that is no number and one with a decimal comma.
    // "nan" matters because comparing it with either limit gives false, so a plain "too small or
    // too large" test would let it pass.
    for (const char* text : {"7350.01", "-0.5", "nan", "1,5"}) {
        dialog.rate->setText(text);
        EXPECT_FALSE(dialog.UpdateData(true)) << text;
        EXPECT_EQ(boxes.Texts().back(), "Rate: enter a number from 0 to 7350.") << text;
    }
    // Exponent notation is accepted. 1000 is exact in a float, so the comparison below needs no
    // tolerance.
    dialog.rate->setText("1e3");
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.rateValue, 1000.0f);
    EXPECT_EQ(dialog.letterValue, "A");
    // A value longer than the field allows, set past the edit, is refused.
    dialog.letter->setMaxLength(5);
    dialog.letter->setText("AB");
    // The rate still holds the valid "1e3", so this refusal can come only from the letter.
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(boxes.Texts().back(), "Letter: enter at most 1 characters.");
}

// A modeless dialog that frees itself once its window is destroyed.
class Modeless : public CDialog {
public:
    explicit Modeless(int* destroyed) : CDialog(301), m_destroyed(destroyed) {}
    int inits = 0;

protected:
    bool OnInitDialog() override { return ++inits, true; }
    // Escape reaches this override, which destroys the window instead of ending a modal run; the
    // destruction then leads to PostNcDestroy.
    void OnCancel() override { DestroyWindow(); }
    // Runs while the dialog's own functions are still on the call stack, so the object is freed
    // with deleteLater and not with delete. The counter belongs to the test and must outlive the
    // dialog.
    void PostNcDestroy() override {
        ++*m_destroyed;
        deleteLater();
    }

private:
    int* m_destroyed;
};

TEST(CDialogTest, ModelessDialogLivesUntilItsWindowIsDestroyed) {
    int destroyed = 0;
    // QPointer turns null when the object is deleted, which lets the last check ask about a dialog
    // that no longer exists.
    QPointer<Modeless> dialog = new Modeless(&destroyed);
    EXPECT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->inits, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(destroyed, 1);
    dialog->DestroyWindow(); // a second destruction does nothing
    EXPECT_EQ(destroyed, 1);
    // deleteLater has only posted an event, and no event loop runs here to deliver it. Until this
    // call the object is alive, which is why the second DestroyWindow above can be made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(CAnimateCtrlTest, PlaysTheFramesOfItsResource) {
    // The source is shared by the whole program, so the previous one is kept and put back at the
    // end. This one gives three blank frames for resource 7 and none for any other id, which makes
    // Open(8) fail.
    const AnimationSource previous = SetAnimationSource([](unsigned id) {
        std::vector<QImage> frames;
        if (id == 7)
            for (int i = 0; i < 3; ++i)
                frames.emplace_back(4, 4, QImage::Format_RGB32);
        return frames;
    });
    CAnimateCtrl animate;
    EXPECT_FALSE(animate.Open(8));
    EXPECT_FALSE(animate.Play(0, CAnimateCtrl::kLastFrame, -1));
    ASSERT_TRUE(animate.Open(7));
    EXPECT_EQ(animate.FrameCount(), 3);

    // Played once, it stops on the last frame; in a loop it goes round.
    ASSERT_TRUE(animate.Play(0, CAnimateCtrl::kLastFrame, 1));
    // One pass over three frames is well over after eight frame times, which leaves room for late
    // timers.
    QTest::qWait(8 * CAnimateCtrl::kFrameMs);
    EXPECT_FALSE(animate.IsPlaying());
    EXPECT_EQ(animate.CurrentFrame(), 2);
    ASSERT_TRUE(animate.Play(1, CAnimateCtrl::kLastFrame, -1));
    int wrapped = 0, last = animate.CurrentFrame();
    // Sampling twice per frame time catches the step back from frame 2 to frame 1. The loop covers
    // frames 1 and 2, so two wraps take about four frame times; the 40 samples allow twenty before
    // the test gives up.
    for (int i = 0; i < 40 && wrapped < 2; ++i) {
        QTest::qWait(CAnimateCtrl::kFrameMs / 2);
        if (animate.CurrentFrame() < last) {
            ++wrapped;
            EXPECT_EQ(animate.CurrentFrame(), 1) << "the loop restarts at its first frame";
        }
        last = animate.CurrentFrame();
    }
    EXPECT_EQ(wrapped, 2);
    EXPECT_TRUE(animate.Stop());
    EXPECT_FALSE(animate.IsPlaying());
    SetAnimationSource(previous);
}

} // namespace
