/*
 * Runs the disc information dialog on a MainFrameSettings object and compares that object before
 * and after. Callbacks given to DialogDriver work on the open dialog, finding its controls by
 * object name and index, and the checks after DoModal show what was written back. The fixture
 * installs a known password in theApp and fills all user fields with distinct texts, so a value
 * that lands in the wrong field is noticed. Unlocking the labels opens a second dialog inside the
 * first, so its answer has to be registered before the button is clicked.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "CDiscInfo.h"
#include "CPassword.h"
#include "CRVKApp.h"
#include "DialogDriver.h"
#include "MainFrameSettings.h"
#include "SettingsPassword.h"
#include "framework/MessageBoxScript.h"

using namespace rvk::framework;
using rvk::shell::kUserFieldCount;
using rvk::shell::MainFrameSettings;
using rvk::shell::SettingsPassword;

namespace {

// Indexes start at 0, so the first label edit is "Label0". findChild gives null when no such child
// exists, and the callers use the result unchecked.
QLineEdit* Label(QDialog& d, int i) {
    return d.findChild<QLineEdit*>(QString("Label%1").arg(i));
}
QPlainTextEdit* Value(QDialog& d, int i) {
    return d.findChild<QPlainTextEdit*>(QString("Value%1").arg(i));
}
QCheckBox* Print(QDialog& d, int i) {
    return d.findChild<QCheckBox*>(QString("Print%1").arg(i));
}
void Click(QDialog& d, const char* name) {
    d.findChild<QPushButton*>(name)->click();
}

class CDiscInfoTest : public testing::Test {
protected:
    void SetUp() override {
        // theApp outlives the single test, so its password is saved here and put back by TearDown.
        m_saved = theApp.Password;
        theApp.Password = SettingsPassword::Protect("Secret7", SettingsPassword::Cost::Fast);
        FillSettings();
    }
    void TearDown() override { theApp.Password = m_saved; }

    // Label texts count from 1 and values from 0, and odd fields are marked for printing: field 5
    // gets "Label 6", "value 5" and 1. Tests also call this to undo changes made to settings.
    void FillSettings() {
        for (int i = 0; i < kUserFieldCount; ++i) {
            settings.UserLabels[i] = "Label " + std::to_string(i + 1);
            settings.UserValues[i] = "value " + std::to_string(i);
            settings.UserPrint[i] = i % 2;
        }
        // Stored values separate lines with "\r\n" while the edit works with "\n", so this field
        // exercises the conversion in both directions.
        settings.UserValues[3] = "two\r\nlines";
    }

    // Answers the password dialog that "Edit Labels" opens.
    void AnswerPassword(const char* typed) {
        // Called from within the disc information callback, just before "EditLabels" is clicked,
        // because that click does not return until the password dialog has closed. The callback
        // keeps the pointer and not a copy, so typed must still be valid then; the callers pass
        // literals.
        driver.WhenShown("CPassword", [typed](QDialog& d) {
            d.findChild<QLineEdit*>("Password")->setText(typed);
            d.findChild<QPushButton*>("OK")->click();
        });
    }

    MainFrameSettings settings;
    DialogDriver driver;
    MessageBoxScript boxes;

private:
    std::string m_saved;
};

TEST_F(CDiscInfoTest, OpensWithTheSettingsAndEnablesOnlyCheckedValues) {
    CDiscInfo dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), "Disc Information");
    driver.WhenShown("CDiscInfo", [&](QDialog& d) {
        for (int i = 0; i < kUserFieldCount; ++i) {
            EXPECT_EQ(Label(d, i)->text().toStdString(), settings.UserLabels[i]);
            EXPECT_TRUE(Label(d, i)->isReadOnly());
            EXPECT_EQ(Print(d, i)->isChecked(), i % 2 == 1);
            EXPECT_EQ(Value(d, i)->isEnabled(), i % 2 == 1) << i;
        }
        EXPECT_EQ(Value(d, 3)->toPlainText(), "two\nlines");
        EXPECT_EQ(dialog.Changed, 0);
        // A value cannot be typed into an unchecked field; checking it opens the field.
        QTest::keyClicks(Value(d, 0), "typed");
        EXPECT_EQ(Value(d, 0)->toPlainText(), "value 0");
        Print(d, 0)->click();
        EXPECT_TRUE(Value(d, 0)->isEnabled());
        // Ticking the box already counts as a change, before any text is edited.
        EXPECT_EQ(dialog.Changed, 1);
        Value(d, 0)->clear();
        QTest::keyClicks(Value(d, 0), "first");
        // Enter starts a new line and leaves the dialog open.
        QTest::keyClick(Value(d, 0), Qt::Key_Return);
        QTest::keyClicks(Value(d, 0), "second");
        ASSERT_TRUE(d.isVisible());
        Print(d, 5)->click(); // unchecked: its edit closes
        EXPECT_FALSE(Value(d, 5)->isEnabled());
        Click(d, "OK");
    });
    dialog.DoModal();
    EXPECT_EQ(settings.UserValues[0], "first\r\nsecond");
    // Field 3 was not edited, but OK after a change elsewhere must still bring its "\n" back to
    // "\r\n".
    EXPECT_EQ(settings.UserValues[3], "two\r\nlines");
    EXPECT_EQ(settings.UserPrint[0], 1);
    EXPECT_EQ(settings.UserPrint[5], 0);
    EXPECT_EQ(settings.UserPrint[1], 1);
    EXPECT_EQ(settings.UserLabels[0], "Label 1");
}

TEST_F(CDiscInfoTest, OkWithoutChangeWritesNothingAndCancelNeverWrites) {
    // The settings are altered behind the open dialog: whatever the dialog writes back would
    // overwrite them.
    for (const char* button : {"OK", "Cancel"}) {
        // The OK round edits no control, the Cancel round edits a value, a tick and a label; in
        // both the settings must stay as they are.
        const bool ok = std::string(button) == "OK";
        MainFrameSettings outside;
        CDiscInfo dialog(settings);
        driver.WhenShown("CDiscInfo", [&](QDialog& d) {
            if (!ok) {
                Value(d, 1)->setPlainText("edited");
                Print(d, 2)->click();
                Label(d, 4)->setText("relabelled");
            }
            for (int i = 0; i < kUserFieldCount; ++i) {
                settings.UserValues[i] = "outside " + std::to_string(i);
                // The dialog writes 0 or 1 for a tick, so 7 would not survive being written back.
                settings.UserPrint[i] = 7;
                settings.UserLabels[i] = "outside label";
            }
            // The copy is taken after the settings are altered and before the button is clicked,
            // so any difference later comes from the dialog.
            outside = settings;
            Click(d, button);
        });
        dialog.DoModal();
        EXPECT_EQ(settings, outside) << button;
        FillSettings();
    }
}

TEST_F(CDiscInfoTest, LabelsChangeOnlyBehindThePassword) {
    CDiscInfo dialog(settings);
    driver.WhenShown("CDiscInfo", [&](QDialog& d) {
        // Differs from the stored password only in the case of its first letter.
        AnswerPassword("secret7");
        Click(d, "EditLabels");
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(dialog.LabelsUnlocked, 0);
        EXPECT_TRUE(Label(d, 0)->isReadOnly());
        QTest::keyClicks(Label(d, 0), "X");
        EXPECT_EQ(Label(d, 0)->text(), "Label 1");
        Click(d, "OK");
    });
    dialog.DoModal();
    EXPECT_EQ(settings.UserLabels[0], "Label 1");
    // The single box comes from the disc information dialog; the password dialog closes on a wrong
    // password without a message.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot Change Labels");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(CDiscInfoTest, UnlockedLabelsAreWrittenCutTo63Characters) {
    // Field 9 is not touched in the dialog, yet it ends up cut from 70 to 63 characters: once the
    // labels are unlocked, OK writes unedited ones too.
    const std::string long70(70, 'L');
    settings.UserLabels[9] = long70; // from a profile edited by hand
    CDiscInfo dialog(settings);
    driver.WhenShown("CDiscInfo", [&](QDialog& d) {
        AnswerPassword("Secret7");
        Click(d, "EditLabels");
        EXPECT_EQ(dialog.LabelsUnlocked, 1);
        EXPECT_FALSE(Label(d, 0)->isReadOnly());
        EXPECT_EQ(d.focusWidget(), Label(d, 0));
        Label(d, 0)->clear();
        QTest::keyClicks(Label(d, 0), "Operator");
        Label(d, 4)->clear();
        // Of the 80 characters typed, 63 remain after OK.
        QTest::keyClicks(Label(d, 4), QString(80, 'x'));
        Click(d, "OK");
    });
    dialog.DoModal();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(settings.UserLabels[0], "Operator");
    EXPECT_EQ(settings.UserLabels[4], std::string(63, 'x'));
    EXPECT_EQ(settings.UserLabels[9], long70.substr(0, 63));
    EXPECT_EQ(settings.UserLabels[1], "Label 2");
    // Only the labels were edited.
    EXPECT_EQ(settings.UserValues[0], "value 0");
}

TEST_F(CDiscInfoTest, NoStoredPasswordKeepsTheLabelsLocked) {
    theApp.Password.clear();
    CDiscInfo dialog(settings);
    driver.WhenShown("CDiscInfo", [&](QDialog& d) {
        // No answer is registered, because without a stored password the password dialog refuses
        // before it is shown.
        Click(d, "EditLabels");
        EXPECT_TRUE(Label(d, 0)->isReadOnly());
        // setText ignores the read-only state that stops typing. The text is therefore in the
        // control when OK is pressed, and the lock has to hold in the writing step as well.
        Label(d, 0)->setText("forced");
        Click(d, "OK");
    });
    dialog.DoModal();
    EXPECT_EQ(settings.UserLabels[0], "Label 1");
    // The order matters: the password dialog explains first that no password is set, then the disc
    // information dialog reports its own refusal.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{SettingsPassword::NoPasswordMessage(CRVKApp::Title()),
                                        "Cannot Change Labels"}));
}

} // namespace
