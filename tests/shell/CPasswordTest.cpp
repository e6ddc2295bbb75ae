/*
 * Drives the password dialog through its two uses, granting access and changing the password, and
 * compares theApp.Password before and after. A run ends with 165 when access is granted or a
 * change is complete, and with 2 when it is refused or cancelled. A change takes three accepted
 * entries in the same edit: the old password, the new one and its confirmation, with the prompt
 * showing which is due. The fixture stores a protected password before each test and restores the
 * earlier value afterwards, as theApp is shared.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "CPassword.h"
#include "CRVKApp.h"
#include "DialogDriver.h"
#include "SettingsPassword.h"
#include "framework/MessageBoxScript.h"

using namespace rvk::framework;
using rvk::shell::SettingsPassword;

namespace {

class CPasswordTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved = theApp.Password;
        theApp.Password = SettingsPassword::Protect("Secret7", SettingsPassword::Cost::Fast);
        // An empty string would count as "no password stored" and send the tests down the refusal
        // path, so the test body does not run in that case.
        ASSERT_FALSE(theApp.Password.empty());
    }
    void TearDown() override { theApp.Password = m_saved; }

    // Types text and presses OK.
    static void Enter(QDialog& d, const QString& text) {
        // Replaces the whole text, so what an earlier step left in the edit does not matter.
        d.findChild<QLineEdit*>("Password")->setText(text);
        d.findChild<QPushButton*>("OK")->click();
    }
    static QString Prompt(QDialog& d) { return d.findChild<QLabel*>("Prompt")->text(); }
    static void CheckChange(QDialog& d) { d.findChild<QCheckBox*>("Change")->setChecked(true); }

    DialogDriver driver;
    MessageBoxScript boxes;

private:
    std::string m_saved;
};

TEST_F(CPasswordTest, FirstOkAcceptsOnlyTheExactPassword) {
    // The change column ticks the box before OK. The last row shows that the tick does not soften
    // a wrong old password: the run ends with 2 and does not go on to ask for a new one.
    struct Case {
        const char* typed;
        bool change;
        int expected;
    } cases[] = {
        {"Secret7", false, 165}, {"secret7", false, 2}, // letter case counts
        {"SECRET7", false, 2},   {"Secret", false, 2},  {"Secret7 ", false, 2},
        {"", false, 2},          {"Secret8", true, 2}, // a wrong old password ends a change at once
    };
    const std::string stored = theApp.Password;
    for (const auto& c : cases) {
        // A new dialog for each row keeps the typed text and the tick of one case out of the next.
        CPassword dialog;
        driver.WhenShown("CPassword", [&](QDialog& d) {
            EXPECT_TRUE(Prompt(d).isEmpty());
            EXPECT_EQ(d.findChild<QLineEdit*>("Password")->echoMode(), QLineEdit::Password);
            if (c.change) CheckChange(d);
            Enter(d, c.typed);
        });
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.typed;
        EXPECT_EQ(theApp.Password, stored);
    }
    // A wrong password is refused through the result alone, without a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CPasswordTest, ChangeTakesThreeOksAndStoresOnlyTheProtectedForm) {
    CPassword dialog;
    EXPECT_EQ(dialog.windowTitle(), "Enter Password");
    driver.WhenShown("CPassword", [&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("Password");
        CheckChange(d);
        Enter(d, "Secret7");
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(Prompt(d), "Enter new password...");
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(dialog.ChangeMode, 1);
        // The focus has to return to the edit after OK was clicked, so the next entry can be typed
        // at once.
        EXPECT_EQ(d.focusWidget(), edit);

        // Once proved, the old password is not asked for again.
        Enter(d, "N3w pass");
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(Prompt(d), "Confirm password...");
        EXPECT_TRUE(edit->text().isEmpty());
        Enter(d, "N3w pass");
    });
    EXPECT_EQ(dialog.DoModal(), 165);
    EXPECT_TRUE(SettingsPassword::IsProtected(theApp.Password));
    // The typed text must not appear anywhere in the stored string; the checks below show that it
    // can still be verified and that the old one no longer is.
    EXPECT_EQ(theApp.Password.find("N3w pass"), std::string::npos);
    EXPECT_TRUE(SettingsPassword::Verify(theApp.Password, "N3w pass"));
    EXPECT_FALSE(SettingsPassword::Verify(theApp.Password, "Secret7"));
    // The dialog holds the new password between the second and third OK, and must have emptied it
    // once the run is over.
    EXPECT_TRUE(dialog.NewPassword.empty());
}

TEST_F(CPasswordTest, MistypedConfirmationStartsOverAndKeepsTheOldPassword) {
    const std::string stored = theApp.Password;
    CPassword dialog;
    driver.WhenShown("CPassword", [&](QDialog& d) {
        CheckChange(d);
        Enter(d, "Secret7");
        Enter(d, "alpha");
        // A confirmation that differs leads back to the new password, not to the old one, which
        // has already been proved. "alpha" is dropped, so "beta" has to be entered twice.
        Enter(d, "alpah");
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(Prompt(d), "Enter new password...");
        EXPECT_EQ(theApp.Password, stored);
        Enter(d, "beta");
        Enter(d, "beta");
    });
    EXPECT_EQ(dialog.DoModal(), 165);
    EXPECT_TRUE(SettingsPassword::Verify(theApp.Password, "beta"));
    EXPECT_FALSE(SettingsPassword::Verify(theApp.Password, "alpha"));
}

TEST_F(CPasswordTest, AnEmptyNewPasswordIsRefusedAndThePromptStays) {
    const std::string stored = theApp.Password;
    CPassword dialog;
    driver.WhenShown("CPassword", [&](QDialog& d) {
        CheckChange(d);
        Enter(d, "Secret7");
        // The second round shows that a refused empty entry leaves the dialog in the same step,
        // ready to refuse again.
        for (int i = 0; i < 2; ++i) {
            Enter(d, "");
            ASSERT_TRUE(d.isVisible());
            EXPECT_EQ(Prompt(d), "Enter new password...");
            EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit*>("Password"));
        }
        EXPECT_EQ(theApp.Password, stored);
        // A mistyped confirmation goes back to the same refusal.
        Enter(d, "gamma");
        Enter(d, "gama");
        Enter(d, "");
        EXPECT_EQ(Prompt(d), "Enter new password...");
        // This must count as a new password and not as the confirmation of the "gamma" entered
        // before the mismatch, hence the prompt for a confirmation that follows.
        Enter(d, "gamma");
        EXPECT_EQ(Prompt(d), "Confirm password...");
        Enter(d, "gamma");
    });
    EXPECT_EQ(dialog.DoModal(), 165);
    EXPECT_TRUE(SettingsPassword::Verify(theApp.Password, "gamma"));
    EXPECT_FALSE(SettingsPassword::Verify(theApp.Password, ""));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CPasswordTest, CancelOrEscapeDuringAChangeKeepsTheOldPassword) {
    const std::string stored = theApp.Password;
    for (bool escape : {false, true}) {
        CPassword dialog;
        driver.WhenShown("CPassword", [&](QDialog& d) {
            CheckChange(d);
            Enter(d, "Secret7");
            Enter(d, "other");
            // The latest point at which a change can be given up: the old password is proved and
            // the new one entered, with only the confirmation left.
            ASSERT_EQ(Prompt(d), "Confirm password...");
            if (escape)
                QTest::keyClick(d.findChild<QLineEdit*>("Password"), Qt::Key_Escape);
            else
                d.findChild<QPushButton*>("Cancel")->click();
        });
        EXPECT_EQ(dialog.DoModal(), 2);
        EXPECT_EQ(theApp.Password, stored);
    }
}

TEST_F(CPasswordTest, EnterInTheEditIsOkAndReopeningStartsAfresh) {
    // The same object is run twice on purpose, since state left over from the first run could only
    // show in a second DoModal.
    CPassword dialog;
    driver.WhenShown("CPassword", [&](QDialog& d) {
        CheckChange(d);
        Enter(d, "Secret7");
        ASSERT_EQ(dialog.ChangeMode, 1);
        d.findChild<QPushButton*>("Cancel")->click();
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    // The change mode of the last run is not carried over: the old password is asked again.
    driver.WhenShown("CPassword", [&](QDialog& d) {
        EXPECT_EQ(dialog.ChangeMode, 0);
        EXPECT_FALSE(d.findChild<QCheckBox*>("Change")->isChecked());
        auto* edit = d.findChild<QLineEdit*>("Password");
        QTest::keyClicks(edit, "wrong");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // With the mode reset, "wrong" is checked against the stored password and ends the run. Had
    // the mode been kept, it would have been taken as a new password and the dialog would have
    // stayed open.
    EXPECT_EQ(dialog.DoModal(), 2);
}

TEST_F(CPasswordTest, PlainPasswordOfEarlierVersionsStillGrantsAccess) {
    // Stored without Protect, as a bare text. It is compared with letter case as well, so "plain1"
    // is refused.
    theApp.Password = "Plain1";
    for (auto [typed, expected] : {std::pair{"Plain1", 165}, {"plain1", 2}}) {
        CPassword dialog;
        driver.WhenShown("CPassword", [&](QDialog& d) { Enter(d, typed); });
        EXPECT_EQ(dialog.DoModal(), expected) << typed;
    }
}

TEST_F(CPasswordTest, NoStoredPasswordRefusesAndSaysHowToSetOne) {
    theApp.Password.clear();
    CPassword dialog;
    // Should the dialog appear after all, the callback presses OK on an empty password; the flag
    // then tells that it was shown.
    auto shown = driver.WhenShown("CPassword", [](QDialog& d) { Enter(d, ""); });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_FALSE(*shown);
    const auto shownBoxes = boxes.Boxes();
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].text, SettingsPassword::NoPasswordMessage(CRVKApp::Title()));
    EXPECT_EQ(shownBoxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    // The refused run must not leave a password behind.
    EXPECT_TRUE(theApp.Password.empty());
}

} // namespace
