// The Preferences sheet in the started program: what its pages show, what OK, Apply and
// Cancel put in force and into the profile, the password before calibration changes, a
// refused field, and the ports kept while a test runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "Benches.h"
#include "CDVDDoc.h"
#include "CLoader.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CSelectPlotsCD.h"
#include "CSelectPlotsDVD.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "DvdParity.h"
#include "ErrorRateStatistics.h"
#include "Grade.h"
#include "MainFrameSettings.h"
#include "SettingsPassword.h"
#include "SheetControls.h"
#include "StartupFixture.h"
#include "framework/CDataExchange.h"
#include "framework/Profile.h"

namespace fw = rvk::framework;
using rvk::shell::SettingsPassword;
using rvk::test::Choose;
using rvk::test::Click;
using rvk::test::ShowTab;
using rvk::test::Type;

namespace {

// The sheet's pages.
constexpr int kOptionsTab = 0, kC1C2Tab = 1, kAnalogAlarmsTab = 2, kCalibrationTab = 3,
              kAutomationTab = 4;

// Each test here starts the real program on a simulated bench, drives the modal sheet through
// callbacks, and then compares three things: the frame's fields, the profile text against before,
// and the message boxes since the last look. SetUp fixes the baseline for all three, so a test
// states just what differs from it.
class PreferencesTest : public StartupFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since StartWith needs the environment it prepares. A failed
        // ASSERT inside StartWith leaves that function alone, but googletest then skips the test
        // body because a fatal failure was recorded in set-up.
        StartupFixture::SetUp();
        StartWith(kOneAnalyzer);
    }
    // Kept apart from SetUp so that a derived fixture can write its own profile first and then
    // start on another bench. It leaves frame and doc set, a known password in force, and before
    // and m_boxesSeen taken last.
    void StartWith(const std::string& bench) {
        ASSERT_TRUE(Start(bench));
        frame = Frame();
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        // Set after the start and before the save below, so that the saved profile already holds
        // it. The tests answer the password dialog with this same text, or with a variant that
        // must fail.
        theApp.Password = SettingsPassword::Protect("Secret7", SettingsPassword::Cost::Fast);
        // The profile as the program writes it.
        ASSERT_TRUE(frame->SaveSettings(*theApp.GetProfile(), theApp.Password));
        // Read after the save, not before: the text then has the program's own number forms and
        // key order, so a later save adds no differences beyond the edits. Boxes shown during the
        // start are counted as seen on the next line.
        before = ProfileText();
        m_boxesSeen = boxes.Count();
    }
    void TearDown() override {
        // theApp is global and outlives the fixture, so a flag one test turned on would otherwise
        // carry over into the next.
        theApp.ModulePresent = false;
        StartupFixture::TearDown();
    }

    // The texts of the boxes shown since the last call (or since the set-up).
    std::vector<std::string> NewBoxes() {
        // Texts holds the boxes from the beginning, so the first m_boxesSeen are cut off: with 2
        // seen and 3 shown, one text comes back. The call also moves the mark forward, so a second
        // call straight after returns nothing.
        std::vector<std::string> texts = boxes.Texts();
        texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(m_boxesSeen));
        m_boxesSeen = boxes.Count();
        return texts;
    }

    std::string ProfilePath() const { return Dir() + "/profile/RVK.ini"; }
    std::string ProfileText() const {
        // Binary mode keeps line ends as they are on disk, which lets tests compare the profile
        // byte for byte. A file that cannot be opened gives an empty string.
        std::ifstream in(ProfilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Equal text cannot tell an untouched profile from one replaced by an identical file; a
    // changed inode number shows the replacement. Writing in place would leave the number as it
    // was.
    ino_t ProfileInode() const {
        struct stat st {};
        stat(ProfilePath().c_str(), &st);
        return st.st_ino;
    }
    // The lines of after that before lacks.
    static std::set<std::string> NewLines(const std::string& before, const std::string& after) {
        // Sets ignore order and repeats, so a line that merely moved is not reported. If A=1
        // becomes A=2, the result is {"A=2"}; with the arguments swapped it is {"A=1"}, which is
        // how tests count the lines that went away.
        std::set<std::string> old, added;
        std::istringstream a(before), b(after);
        for (std::string line; std::getline(a, line);)
            old.insert(line);
        for (std::string line; std::getline(b, line);)
            if (!old.count(line)) added.insert(line);
        return added;
    }

    // Opens the sheet and runs action in it.
    void Preferences(std::function<void(QDialog&)> action) {
        // The action is registered before the command, because the sheet is modal and OnCmdMsg
        // comes back after it has closed. The action must therefore end the sheet itself with OK
        // or Cancel. The flag in ran proves that a sheet really appeared; without it, checks
        // inside the action could be skipped unnoticed.
        auto ran = driver.WhenShown("CPropertySheet", std::move(action));
        frame->OnCmdMsg(ID_PREFERENCES);
        EXPECT_TRUE(*ran);
    }
    // Answers the password dialog with text.
    std::shared_ptr<bool> PasswordWith(const char* text) {
        // The returned flag stays false until the dialog is shown, so a test can also assert that
        // no password was asked. The lambda keeps the bare pointer, so text has to live until
        // then; the callers pass literals.
        return driver.WhenShown("CPassword", [text](QDialog& d) {
            d.findChild<QLineEdit*>("Password")->setText(text);
            d.findChild<QPushButton*>("OK")->click();
        });
    }

    // Answers the password dialogs to come with texts, one each, in order; counts them.
    std::shared_ptr<int> Passwords(std::vector<std::string> texts) {
        // The counter is shared with handlers that run long after this function has returned,
        // while the sheet is being confirmed. The caller reads the number of dialogs answered from
        // it.
        auto count = std::make_shared<int>(0);
        AnswerPassword(std::move(texts), count);
        return count;
    }
    void AnswerPassword(std::vector<std::string> texts, std::shared_ptr<int> count) {
        // Ends the chain. With two texts, the count goes 0, 1, 2: the handler is armed at 0 and
        // again at 1, and at 2 nothing more is armed.
        if (size_t(*count) >= texts.size()) return;
        driver.WhenShown("CPassword", [this, texts, count](QDialog& d) {
            // The count goes up before the next handler is armed, as AnswerPassword decides by it
            // whether a text is left. The other way round, one handler too many would be armed and
            // would index past the end of texts.
            const std::string text = texts[size_t((*count)++)];
            AnswerPassword(texts, count); // the next dialog, once this one is gone
            d.findChild<QLineEdit*>("Password")->setText(QString::fromStdString(text));
            d.findChild<QPushButton*>("OK")->click();
        });
    }
    static QLineEdit* Field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }

    DialogDriver driver;
    CMainFrame* frame = nullptr;
    CRVKDoc* doc = nullptr;
    // The profile text that tests compare with. A test that changes settings by hand and saves
    // them must read it again, or its own preparation shows up as a difference.
    std::string before;

private:
    // How many boxes NewBoxes has already handed out or set-up has skipped.
    size_t m_boxesSeen = 0;
};

TEST_F(PreferencesTest, OkPutsTheEditsInForceAndSavesExactlyThem) {
    Preferences([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Preferences");
        auto* tabs = d.findChild<QTabWidget*>();
        ASSERT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(0), "Settings");
        EXPECT_EQ(tabs->tabText(1), "C1C2 Alarm Settings");
        EXPECT_EQ(tabs->tabText(2), "Analog Alarm Settings");
        EXPECT_EQ(tabs->tabText(3), "Analog Calibration");
        EXPECT_EQ(tabs->tabText(4), "Automation");
        auto* speeds = d.findChild<QComboBox*>("CD Speed");
        ASSERT_EQ(speeds->count(), 6);
        EXPECT_EQ(speeds->itemText(5), "40X CAV");
        EXPECT_EQ(d.findChild<QComboBox*>("RVK Port")->currentText(), "COM 1");
        // Apply is dead on a fresh sheet and comes alive with the first edits, checked again
        // below.
        EXPECT_FALSE(d.findChild<QPushButton*>("Apply")->isEnabled());
        Choose(d, "CD Speed", 2);
        Click(d, "Get Write Mode");
        EXPECT_TRUE(d.findChild<QPushButton*>("Apply")->isEnabled());
        Click(d, "OK");
    });
    EXPECT_EQ(frame->CDSpeed, 2);
    EXPECT_EQ(frame->WriteMode, 0); // on by default
    // The disc poll sends it once it finds the drive ready.
    EXPECT_EQ(doc->PendingSpeed, 2);
    EXPECT_TRUE(NewBoxes().empty());
    const std::string after = ProfileText();
    EXPECT_EQ(NewLines(before, after), (std::set<std::string>{"CDSpeed=2", "WriteMode=0"}));
    // The same comparison the other way round: two old lines are gone, matching the two new ones,
    // so no other setting was dropped from the profile.
    EXPECT_EQ(NewLines(after, before).size(), 2u);
}

TEST_F(PreferencesTest, UnchangedOkAsksNothingAndRewritesTheSameBytes) {
    // A handler is armed although no password dialog is expected. Should one appear, it is
    // answered rather than left open, and the flag then reports it.
    auto password = PasswordWith("Secret7");
    Preferences([](QDialog& d) { Click(d, "OK"); });
    EXPECT_FALSE(*password);
    EXPECT_EQ(ProfileText(), before);
}

TEST_F(PreferencesTest, CancelKeepsTheProfileAndWhatApplyTook) {
    // Taken before the sheet opens, to show further down that Cancel did not replace the file, not
    // even by one with the same content.
    const ino_t inode = ProfileInode();
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        Click(d, "Cancel");
    });
    EXPECT_EQ(frame->WriteMode, 1);
    EXPECT_EQ(ProfileText(), before);
    EXPECT_EQ(ProfileInode(), inode);

    // The second round splits the edits at Apply: AutoSet X-Axes is confirmed and must survive
    // Cancel in the frame and the profile, while Enter User Info is clicked afterwards and must be
    // discarded.
    Preferences([](QDialog& d) {
        Click(d, "AutoSet X-Axes");
        Click(d, "Apply");
        EXPECT_FALSE(d.findChild<QPushButton*>("Apply")->isEnabled());
        Click(d, "Enter User Info");
        Click(d, "Cancel");
    });
    EXPECT_EQ(frame->AutoX, 0);
    EXPECT_EQ(frame->EnterUser, 0);
    EXPECT_EQ(NewLines(before, ProfileText()), (std::set<std::string>{"AutoX=0"}));
}

// The test boxes influence one another, and the outcome depends on the media, the module and the
// order of the clicks. Each case gives the clicks and the four frame fields expected after OK.
TEST_F(PreferencesTest, TestSelectionRules) {
    struct Case {
        int mediaMode;
        bool module;
        std::vector<const char*> clicks;
        int cdTests, dvdTests, postGap, validate;
    };
    // The order matters: "Analog" then "Analog Only" ends with CDTests 2, the reverse with 1. On
    // DVD media "Analog Only" alone gives 1, not 2. "Include Validate" brings the post-gap test
    // along, so both its fields become 1 while the DVD bits stay at 3.
    const Case cases[] = {
        // Both DVD test bits are on at opening; "Analog Only" clears them.
        {kMediaCd, true, {"Analog"}, 1, 3, 0, 0},
        {kMediaCd, true, {"Analog", "Analog Only"}, 2, 0, 0, 0},
        {kMediaCd, true, {"Analog Only", "Analog"}, 1, 0, 0, 0},
        {kMediaDvd, true, {"Analog Only"}, 1, 0, 0, 0},
        {kMediaCd, true, {"Include Validate"}, 0, 3, 1, 1},
        // Without the module the analog boxes cannot be clicked.
        {kMediaCd, false, {"Analog"}, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        MediaMode = c.mediaMode;
        theApp.ModulePresent = c.module;
        // The frame lives through the whole loop, so the fields go back to one starting point
        // here; otherwise a case would begin with the result of the one before it.
        frame->CDTests = 0;
        frame->DVDTests = 3;
        frame->PostGapTest = 0;
        frame->DoSignatureTest = 0;
        frame->QS = 0;
        Preferences([&](QDialog& d) {
            for (const char* name : c.clicks)
                Click(d, name);
            Click(d, "Summary"); // every case confirms a change
            Click(d, "OK");
        });
        const std::string label = c.clicks.front();
        EXPECT_EQ(frame->CDTests, c.cdTests) << label;
        EXPECT_EQ(frame->DVDTests, c.dvdTests) << label;
        EXPECT_EQ(frame->PostGapTest, c.postGap) << label;
        EXPECT_EQ(frame->DoSignatureTest, c.validate) << label;
    }
}

TEST_F(PreferencesTest, CalibrationOnlyBehindThePassword) {
    // The value in force before the failed attempt, compared after it.
    const float offset = frame->Calibration[rvk::measure::CalCdREF].offset;
    // Wrong: the calibration stays and is shown again, the first page's change is applied.
    auto wrong = PasswordWith("secret7");
    // The wrong answer differs from the right one in the case of a single letter, so this also
    // shows that the check is case-sensitive. The password guards the calibration page alone: the
    // write mode changed on the first page goes in with the same Apply.
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        ShowTab(d, kCalibrationTab);
        Type(d, "CD REF Offset", "1.5");
        Click(d, "Apply");
        // The typed 1.5 has given way to the value in force, so the page does not go on showing a
        // number that was refused.
        EXPECT_EQ(d.findChild<QLineEdit*>("CD REF Offset")->text(), "0");
        Click(d, "Cancel");
    });
    EXPECT_TRUE(*wrong);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Cannot Change Alarms"});
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdREF].offset, offset);
    EXPECT_EQ(frame->WriteMode, 0);

    // A field left as shown gives its value back whole, though it shows six digits.
    frame->Calibration[rvk::measure::CalCdI11].offset = 1234.567f;
    auto right = PasswordWith("Secret7");
    Preferences([](QDialog& d) {
        ShowTab(d, kCalibrationTab);
        Type(d, "CD REF Offset", "1.5");
        Click(d, "OK");
    });
    EXPECT_TRUE(*right);
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdREF].offset, 1.5f);
    // At six digits 1234.567 is shown as 1234.57. Reading the untouched field back from its text
    // would store that rounded number, and this exact comparison would fail.
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdI11].offset, 1234.567f);
    // A search for the one entry instead of a comparison with before, since the I11 offset set by
    // hand above is not in that baseline either.
    EXPECT_NE(ProfileText().find("CDoffset=1.500"), std::string::npos);
}

// "nan" is text that number parsers commonly accept, so the page has to turn it away itself.
// Validation runs both on leaving the page and on OK.
TEST_F(PreferencesTest, ARefusedFieldComesToTheFrontAndNothingIsApplied) {
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        ShowTab(d, kCalibrationTab);
        Type(d, "CD REF Gain", "nan");
        ShowTab(d, kOptionsTab); // refused: the page stays
        EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), kCalibrationTab);
        Click(d, "OK");
        // OK has not closed the sheet, so the action still has to cancel it or the command would
        // not return.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), kCalibrationTab);
        Click(d, "Cancel");
    });
    // One prompt came from the attempt to change pages, the other from OK.
    EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"CD REF Gain: enter a number.",
                                                    "CD REF Gain: enter a number."}));
    // The first page's edit was valid, yet it was not applied: the pages are validated before the
    // first of them commits.
    EXPECT_EQ(frame->WriteMode, 1);
    EXPECT_EQ(ProfileText(), before);
}

TEST_F(PreferencesTest, AlarmFieldsTakeOnlyWhatTheyCanHold) {
    struct Case {
        int tab;
        const char* field;
        const char* text;
        const char* line; // the profile's one changed line; none: refused with prompt
        const char* prompt;
    };
    // Three kinds of number field are tested: rates take fractions and exponents up to 7350,
    // counts take whole numbers up to 7350, and totals take whole numbers with a much larger
    // bound.
    const char* const rate = "Av BLER: enter a number from 0 to 7350.";
    const char* const count = "Pk BLER: enter a whole number from 0 to 7350.";
    // A whole-number limit is held in force as one more than typed; the next test expects 7352 for
    // 7351. So 2147483646 is the largest entry whose stored form, 2147483647, still fits a signed
    // 32-bit integer.
    const char* const total = "Tot E22: enter a whole number from 0 to 2147483646.";
    const char* const minimum = "Min I11: enter a number.";
    const char* const grade =
        "GRADE: enter A, B, C, D, E or F, or leave it empty for no grade limit.";
    // The entries sit on the edges: 7350 is taken and 7351 refused, and "1e3" is 1000 for a rate
    // but no whole number for a count. 4294967296 is 2 to the power 32, which would become 0 if
    // cut to 32 bits. An empty field is refused except for GRADE, where it means no limit, and "d"
    // is stored as D.
    const Case cases[] = {
        {kC1C2Tab, "Av BLER", "7350", "AVBLER=7350.0", nullptr},
        {kC1C2Tab, "Av BLER", "1e3", "AVBLER=1000.0", nullptr},
        {kC1C2Tab, "Av BLER", "7351", nullptr, rate},
        {kC1C2Tab, "Av BLER", "-1", nullptr, rate},
        {kC1C2Tab, "Av BLER", "nan", nullptr, rate},
        {kC1C2Tab, "Av BLER", "inf", nullptr, rate},
        {kC1C2Tab, "Av BLER", "12,5", nullptr, rate},
        {kC1C2Tab, "Av BLER", "", nullptr, rate},
        {kC1C2Tab, "10s Pk E12", "7351", nullptr, "10s Pk E12: enter a number from 0 to 7350."},
        {kC1C2Tab, "Pk BLER", "7350", "PKBLER=7350", nullptr},
        {kC1C2Tab, "Pk BLER", "7351", nullptr, count},
        {kC1C2Tab, "Pk BLER", "-1", nullptr, count},
        {kC1C2Tab, "Pk BLER", "1e3", nullptr, count},
        {kC1C2Tab, "Pk BLER", "nan", nullptr, count},
        {kC1C2Tab, "Pk BLER", "12,5", nullptr, count},
        {kC1C2Tab, "Pk BLER", "", nullptr, count},
        {kC1C2Tab, "Tot E22", "7351", "TOTE22=7351", nullptr},
        // The largest limit is stored as the profile's largest count.
        {kC1C2Tab, "Tot E22", "2147483646", "TOTE22=2147483647", nullptr},
        {kC1C2Tab, "Tot E22", "2147483647", nullptr, total},
        {kC1C2Tab, "Tot E22", "4294967296", nullptr, total},
        {kC1C2Tab, "Tot E22", "-1", nullptr, total},
        {kC1C2Tab, "GRADE", "", "GRADE=", nullptr},
        {kC1C2Tab, "GRADE", "d", "GRADE=D", nullptr},
        {kC1C2Tab, "GRADE", "G", nullptr, grade},
        {kC1C2Tab, "GRADE", "1", nullptr, grade},
        {kAnalogAlarmsTab, "Min I11", "-1", "MINI11=-1.00", nullptr},
        {kAnalogAlarmsTab, "Min I11", "1e3", "MINI11=1000.00", nullptr},
        {kAnalogAlarmsTab, "Min I11", "nan", nullptr, minimum},
        {kAnalogAlarmsTab, "Min I11", "inf", nullptr, minimum},
        {kAnalogAlarmsTab, "Min I11", "12,5", nullptr, minimum},
        {kAnalogAlarmsTab, "Min I11", "", nullptr, minimum},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.field) + " \"" + c.text + "\"";
        // Taken anew for each case, because accepted values stay in the profile: after the first
        // case it holds AVBLER=7350.0, and the second must differ from that by its own line alone.
        const std::string was = ProfileText();
        const rvk::measure::AlarmLimits limits = frame->AlarmLimits;
        // The refused cases click this setting and expect it to stay 1, so it is put there
        // regardless of how an earlier case ended.
        frame->WriteMode = 1;
        // A refused field is expected to stop the confirmation before the password is asked, so no
        // answer is prepared for it. The plain false flag just gives both branches the same type.
        auto password = c.line ? PasswordWith("Secret7") : std::make_shared<bool>(false);
        Preferences([&](QDialog& d) {
            if (!c.line) Click(d, "Get Write Mode"); // to see that nothing is applied
            ShowTab(d, c.tab);
            Type(d, c.field, c.text);
            Click(d, "OK");
            // An accepted entry has closed the sheet with OK; the checks and the Cancel below are
            // for a sheet that stayed open.
            if (c.line) return;
            // Refused: the sheet stays with the field selected.
            EXPECT_TRUE(d.isVisible()) << label;
            EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), c.tab) << label;
            EXPECT_EQ(d.focusWidget(), Field(d, c.field)) << label;
            Click(d, "Cancel");
        });
        if (c.line) {
            EXPECT_TRUE(*password) << label;
            EXPECT_TRUE(NewBoxes().empty()) << label;
            // Exact equality of the sets: the expected line is there and no other setting changed
            // along with it.
            EXPECT_EQ(NewLines(was, ProfileText()), std::set<std::string>{c.line}) << label;
        } else {
            EXPECT_EQ(NewBoxes(), std::vector<std::string>{c.prompt}) << label;
            EXPECT_EQ(ProfileText(), was) << label;
            EXPECT_EQ(frame->WriteMode, 1) << label;
            EXPECT_EQ(frame->AlarmLimits, limits) << label;
        }
    }
}

TEST_F(PreferencesTest, EditedLimitsChangeExactlyTheirLinesAndTheRestComesBackWhole) {
    namespace shell = rvk::shell;
    // Hidden limits whose plain form does not convert back to the same float.
    frame->AlarmLimits.MINDI3 = frame->AlarmLimits.MINDLI3 = 0.123456f;
    // Saved and read again so that the two limits set by hand belong to the baseline and do not
    // count as edits.
    ASSERT_TRUE(frame->SaveSettings(*theApp.GetProfile(), theApp.Password));
    before = ProfileText();
    // Copied from the limits in force, hidden values included, and altered further down just where
    // the sheet is edited.
    rvk::measure::AlarmLimits expected = frame->AlarmLimits;
    auto passwords = Passwords({"Secret7", "Secret7"});
    Preferences([](QDialog& d) {
        ShowTab(d, kC1C2Tab);
        EXPECT_EQ(Field(d, "Av BLER")->text(), "50");
        EXPECT_EQ(Field(d, "GRADE")->text(), "D");
        ShowTab(d, kAnalogAlarmsTab);
        EXPECT_EQ(Field(d, "Min I11")->text(), "0.6");
        EXPECT_EQ(Field(d, "Min Beta")->text(), "-10");
        // The field exists but is hidden. isVisibleTo asks about the field relative to the sheet,
        // so the answer does not rest on the sheet itself being on screen.
        EXPECT_FALSE(Field(d, "All Max Beta")->isVisibleTo(&d));
        const std::pair<const char*, const char*> edits[] = {{"Min REF", "55.5"},
                                                             {"Min I3", "0.25"}};
        for (auto [field, text] : edits)
            Type(d, field, text);
        // Back to the earlier page after the analog edits: changes on a page have to survive
        // leaving it, and the order of visits must not matter.
        ShowTab(d, kC1C2Tab);
        const std::pair<const char*, const char*> c1c2[] = {
            {"Av E11", "20"}, {"Pk E32", "3"}, {"10s Pk E21", "12.5"}, {"Tot E32", "7351"}};
        for (auto [field, text] : c1c2)
            Type(d, field, text);
        // The grade takes one character: a second one typed is not taken.
        QLineEdit* grade = Field(d, "GRADE");
        // With the shown D selected, the first key replaces it instead of meeting a full field.
        // Real key events are sent, since the limit on what may be typed is the thing under test.
        grade->selectAll();
        QTest::keyClicks(grade, "bc");
        EXPECT_EQ(grade->text(), "b");
        Click(d, "OK");
    });
    // One confirmation, two guarded pages, two prompts.
    EXPECT_EQ(*passwords, 2);
    EXPECT_TRUE(NewBoxes().empty());
    const std::string after = ProfileText();
    EXPECT_EQ(NewLines(before, after),
              (std::set<std::string>{"AVE11=20.0", "PKE32=3", "10PKE21=12.5", "TOTE32=7351",
                                     "GRADE=B", "MINREFCD=55.5", "MINCI3=0.25"}));
    // Seven old lines gone for seven new ones: each edit replaced its own line and nothing else
    // was lost.
    EXPECT_EQ(NewLines(after, before).size(), 7u);
    // Every other limit, hidden or shown, comes back bit for bit.
    expected.AVE11 = shell::ToComparison(20, shell::LimitForm::Max);
    expected.PKE32 = 4;
    expected.PK10E21 = shell::ToComparison(12.5, shell::LimitForm::Max);
    expected.TOTE32 = 7352;
    // The single GRADE field sets the letter for CD and DVD alike, and the typed "b" is stored as
    // a capital.
    expected.GRADE[0] = expected.DVDGRADE[0] = 'B';
    expected.MINREFCD = shell::ToComparison(55.5f, shell::LimitForm::Min01);
    expected.MINCI3 = shell::ToComparison(0.25f, shell::LimitForm::Min001);
    EXPECT_EQ(frame->AlarmLimits, expected);
}

TEST_F(PreferencesTest, EachGuardedPageAsksForThePasswordOnItsOwn) {
    // Kept to show that a refused page leaves the whole set of limits alone, not just the field
    // that was edited.
    const rvk::measure::AlarmLimits limits = frame->AlarmLimits;
    // Wrong for both alarm pages: they keep and show the limits in force; the first page's
    // change of the same confirmation goes in.
    auto wrong = Passwords({"secret7", "secret7"});
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        ShowTab(d, kC1C2Tab);
        Type(d, "Av BLER", "20");
        ShowTab(d, kAnalogAlarmsTab);
        Type(d, "Min REF", "70");
        Click(d, "Apply");
        // After the refusal both pages show the values in force again, 60 and 50, in place of the
        // typed 70 and 20. With nothing pending any more, Apply is disabled.
        EXPECT_EQ(Field(d, "Min REF")->text(), "60");
        EXPECT_EQ(Field(d, "Av BLER")->text(), "50");
        EXPECT_FALSE(d.findChild<QPushButton*>("Apply")->isEnabled());
        Click(d, "Cancel");
    });
    // The first refusal did not cut the confirmation short: the second page still asked for its
    // own password.
    EXPECT_EQ(*wrong, 2);
    EXPECT_EQ(NewBoxes(),
              (std::vector<std::string>{"Cannot Change Alarms", "Cannot Change Alarms"}));
    EXPECT_EQ(frame->AlarmLimits, limits);
    EXPECT_EQ(frame->WriteMode, 0);

    // Three guarded pages, three prompts in page order: right, wrong, right.
    auto three = Passwords({"Secret7", "wrong", "Secret7"});
    Preferences([](QDialog& d) {
        ShowTab(d, kC1C2Tab);
        Type(d, "Av BLER", "20");
        ShowTab(d, kAnalogAlarmsTab);
        Type(d, "Min REF", "70");
        ShowTab(d, kCalibrationTab);
        Type(d, "CD REF Offset", "1.5");
        Click(d, "OK");
    });
    // Three dialogs but one refusal box. The values below tell which page was refused: AVBLER and
    // the calibration offset changed, while MINREFCD kept its old limit.
    EXPECT_EQ(*three, 3);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Cannot Change Alarms"});
    EXPECT_EQ(frame->AlarmLimits.AVBLER, rvk::shell::ToComparison(20, rvk::shell::LimitForm::Max));
    EXPECT_EQ(frame->AlarmLimits.MINREFCD, limits.MINREFCD);
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdREF].offset, 1.5f);

    // None set: the page says so after the no-password text and changes nothing.
    theApp.Password.clear();
    const rvk::measure::AlarmLimits now = frame->AlarmLimits;
    Preferences([](QDialog& d) {
        ShowTab(d, kC1C2Tab);
        Type(d, "Av BLER", "30");
        Click(d, "OK");
    });
    // No answer was prepared, because with no password set the page must report that instead of
    // opening the dialog. The order of the two boxes is part of the check.
    EXPECT_EQ(NewBoxes(),
              (std::vector<std::string>{SettingsPassword::NoPasswordMessage(CRVKApp::Title()),
                                        "Cannot Change Alarms"}));
    EXPECT_EQ(frame->AlarmLimits, now);
}

TEST_F(PreferencesTest, NewLimitsReachARunningTestsMarksAndVerdict) {
    using rvk::measure::kStatusFail;
    theApp.ModulePresent = true;
    // No test is really started. The state is set by hand and the next calls load the limits into
    // the document's values, which gives the marks something to be judged by.
    doc->TestState = 0x20;
    doc->SetCircAlarmLimits();
    doc->SetAnalogAlarmLimits();
    doc->AnalogValues->SetAlarmCheck(kMinRef, true); // as a running analog test has it
    // The values a running test has reached: within the limits in force.
    auto reached = [this] {
        doc->ErrorRates->SetItemValue(0, 30); // Ave BLER
        doc->AnalogValues->SetItemValue(kMinRef, 65);
    };
    reached();
    EXPECT_FALSE(doc->ErrorRates->IsHighAlarm(0));
    EXPECT_FALSE(doc->AnalogValues->IsLowAlarm(kMinRef));

    auto passwords = Passwords({"Secret7", "Secret7"});
    Preferences([](QDialog& d) {
        ShowTab(d, kC1C2Tab);
        Type(d, "Av BLER", "20");
        Type(d, "GRADE", "");
        ShowTab(d, kAnalogAlarmsTab);
        Type(d, "Min REF", "70");
        Click(d, "OK");
    });
    EXPECT_EQ(*passwords, 2);
    reached();
    EXPECT_TRUE(doc->ErrorRates->IsHighAlarm(0));
    EXPECT_TRUE(doc->AnalogValues->IsLowAlarm(kMinRef));
    // No grade letter: no grade limit, an F is no alarm.
    doc->ErrorRates->SetItemValue(rvk::measure::kGradeItem, rvk::measure::kGradeF);
    EXPECT_FALSE(doc->ErrorRates->IsHighAlarm(rvk::measure::kGradeItem));
    // Put to running first, so that the failure checked below comes from EvaluateAlarms with the
    // new limits and is not left from before.
    doc->TestOutcomes[kErrorTestStatus] = rvk::measure::kStatusRunning;
    doc->EvaluateAlarms();
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], kStatusFail);
    // The document goes back to idle, as the tear-down is not meant to find a test running.
    doc->TestState = 0;
}

// One page of limits serves both media, but a DVD document reads its items differently at the same
// positions. An edit to a CD-only total must not leak into the DVD item in its place.
TEST_F(PreferencesTest, ADvdTestTakesTheDvdFormOfTheLimits) {
    namespace measure = rvk::measure;
    MediaMode = kMediaDvd;
    auto dvd = std::make_unique<CDVDDoc>();
    // The unique_ptr owns the document. If closing it also deleted it, the checks at the end would
    // read freed memory and the pointer would delete it a second time.
    dvd->m_bAutoDelete = false;
    dvd->CreateChartData();
    // Made the active document before the sheet opens, so that the confirmed limits are passed on
    // to this one.
    frame->SetActiveDocument(dvd.get());
    auto passwords = Passwords({"Secret7"});
    Preferences([](QDialog& d) {
        ShowTab(d, kC1C2Tab);
        Type(d, "Tot E22", "7351");
        Type(d, "GRADE", "b");
        Click(d, "OK");
    });
    // The original document is active again before the DVD one closes, so the frame is not left
    // pointing at an object about to be destroyed.
    frame->SetActiveDocument(doc);
    MediaMode = kMediaCd;
    dvd->OnCloseDocument(); // its timers and drive; the object stays for the checks
    EXPECT_EQ(*passwords, 1);
    // The item where a CD has Tot E22 is the DVD's first peak: it keeps its DVD limit.
    EXPECT_EQ(dvd->ErrorRates->GetHighLimit(measure::kDvdPeak), float(frame->AlarmLimits.PKPIB));
    // The grade does apply to both media: the lower-case b typed above arrives here as the limit
    // for B.
    EXPECT_EQ(dvd->ErrorRates->GetHighLimit(measure::kDvdGrade), measure::GradeLimit('B'));
}

// The controls the Tab key visits in owner, in order: buttons by their text, the others by
// their names.
std::vector<std::string> TabChain(QWidget& owner) {
    std::vector<std::string> chain;
    // Qt's focus chain is a ring through the whole window, so the walk ends on coming back to
    // owner and skips widgets outside it. isVisibleTo judges a control relative to owner, which
    // also works for a dialog that has not been shown yet.
    for (QWidget* w = owner.nextInFocusChain(); w && w != &owner; w = w->nextInFocusChain()) {
        if (!owner.isAncestorOf(w) || !w->isVisibleTo(&owner) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Buttons are listed by the text the user sees, so a changed caption alters the chain just
        // as a changed order does.
        auto* button = qobject_cast<QAbstractButton*>(w);
        chain.push_back((button ? button->text() : w->objectName()).toStdString());
    }
    return chain;
}

TEST_F(PreferencesTest, TabVisitsEveryPageAndPlotSelectionInTableOrder) {
    using Chain = std::vector<std::string>;
    theApp.ModulePresent = true;
    // Disabled controls drop out of the chain. Without the module the analog boxes would be
    // missing, and without AutoPrint the four print boxes would be.
    frame->AutoPrintEnable = 1;
    Chain c1c2;
    // The order runs down one column before the next: Av BLER to Av E32, then Pk BLER and so on.
    // That is 3 times 7 stops, and the three added below make 24.
    for (const char* column : {"Av ", "Pk ", "10s Pk "})
        for (const char* row : {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"})
            c1c2.push_back(std::string(column) + row);
    c1c2.insert(c1c2.end(), {"Tot E22", "Tot E32", "GRADE"});
    // Indexed by tab number, so the entries must keep the order of the pages in the sheet.
    const Chain pages[] = {
        {"CD Speed", "RVK Port", "Loader Port", "Test Postgap", "Add Results to Spreadsheet",
         "Get Write Mode", "Include Validate", "AutoSet X-Axes", "Enter User Info", "Analog",
         "Analog Only", "Summary", "All Samples"},
        c1c2,
        {"Min I11", "Min I3", "Min Beta", "Min REF"},
        {"CD REF Offset", "CD REF Gain", "CD I11 Offset", "CD I11 Gain", "CD I3 Offset",
         "CD I3 Gain", "CD Beta Offset", "CD Beta Gain"},
        // Shake Disc and Disable Reject are disabled without a loader.
        {"Enable Automation", "Prompt for Filename", "Enable AutoPrint", "All Charts", "Summary",
         "Error View", "Analog View", "Max. Pages"},
    };
    Preferences([&](QDialog& d) {
        EXPECT_EQ(d.focusWidget(), d.findChild<QWidget*>("CD Speed"));
        auto* tabs = d.findChild<QTabWidget*>();
        // The page is brought to the front first, then its own chain is read from the tab's
        // widget, which leaves out the sheet's buttons.
        for (int tab = 0; tab < tabs->count(); ++tab) {
            ShowTab(d, tab);
            EXPECT_EQ(TabChain(*tabs->widget(tab)), pages[tab]) << tab;
        }
        Click(d, "Cancel");
    });

    CSelectPlotsCD cd;
    CSelectPlotsDVD dvd;
    // Holds a reference, so cd and dvd have to outlive the list.
    struct Dialog {
        QDialog& dialog;
        Chain errors;
        const char* analogLevels[2];
    };
    const Dialog dialogs[] = {
        {cd, {"BLER", "E11", "E21", "E31", "E12", "E22", "E32"}, {"I11", "I3"}},
        {dvd, {"PI Bytes", "PI8", "PIF", "PO Bytes", "PO8", "POF", "UNCR"}, {"I14", "I3"}},
    };
    for (const Dialog& s : dialogs) {
        Chain expected = s.errors;
        // The two dialogs differ in their seven error boxes and in the names of two analog levels;
        // the remaining stops are shared.
        expected.insert(expected.end(), {"REF", s.analogLevels[0], s.analogLevels[1], "Beta", "FE",
                                         "TE", "Jitter", "OK", "Cancel"});
        EXPECT_EQ(TabChain(s.dialog), expected) << s.dialog.objectName().toStdString();
        // The chain was read from the hidden dialog. It is shown here because the initial focus
        // must also land on the first box of that chain.
        s.dialog.show();
        auto* focused = qobject_cast<QAbstractButton*>(s.dialog.focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text().toStdString(), expected.front());
        s.dialog.hide();
    }
}

TEST_F(PreferencesTest, PortsStayWhileATestRunsOrEnds) {
    // Two separate conditions count as busy, a test in progress and a test being ended. Each round
    // sets one of them alone, so neither can hide that the other is not checked.
    for (auto busy : {std::function<void()>([this] { doc->TestState = 0x20; }),
                      std::function<void()>([this] { doc->TestEnding = 1; })}) {
        busy();
        Preferences([](QDialog& d) {
            Choose(d, "RVK Port", 2);
            Click(d, "Get Write Mode");
            Click(d, "Apply");
            // The list jumps back from the refused entry 2 to the port in force, so the page does
            // not show a choice that was not taken.
            EXPECT_EQ(d.findChild<QComboBox*>("RVK Port")->currentIndex(), 1);
            Click(d, "Cancel");
        });
        EXPECT_EQ(NewBoxes(), std::vector<std::string>{
                                  "Drive Busy! Port and automation changes were not applied."});
        EXPECT_EQ(frame->RVKPort, 1);
        // Beyond the setting, the open handle matters: a running test would lose its connection if
        // the port were closed under it.
        EXPECT_NE(frame->ComPort, rvk::serial::kInvalidPort);
        // Both conditions are cleared, which isolates the next round and leaves the document idle
        // for the change after the loop.
        doc->TestState = 0;
        doc->TestEnding = 0;
    }
    // Idle, "NONE" closes the analyzer's port.
    Preferences([](QDialog& d) {
        Choose(d, "RVK Port", 0);
        Click(d, "OK");
    });
    EXPECT_EQ(frame->RVKPort, 0);
    EXPECT_EQ(frame->ComPort, rvk::serial::kInvalidPort);
    // The device keeps a handle of its own. It must be invalid as well, or the device would go on
    // using a port that has been closed.
    EXPECT_EQ(doc->m_pDevice->m_hSerialPort, rvk::serial::kInvalidPort);
}

TEST_F(PreferencesTest, LoaderPortWithoutALoaderWaitsForTheNextStart) {
    Preferences([](QDialog& d) {
        // In the port lists the index is the port number, with 0 standing for "NONE", so entry 3
        // is stored as LoaderPort 3.
        Choose(d, "Loader Port", 3);
        Click(d, "OK");
    });
    // The text is compared character for character, spelling and line-break order included, so a
    // change to the message has to be made here too.
    EXPECT_EQ(NewBoxes(),
              std::vector<std::string>{"Please re-start the program to\n\rinitalize AutoLoader"});
    EXPECT_EQ(frame->LoaderPort, 3);
    EXPECT_EQ(frame->Loader, nullptr);
}

TEST_F(PreferencesTest, AutomationWithNoLoaderFoundStaysOff) {
    // Set straight in the frame, so the sheet opens with a port already chosen and the attempt to
    // find a loader comes from switching automation on.
    frame->LoaderPort = 4; // nothing there
    Preferences([](QDialog& d) {
        ShowTab(d, kAutomationTab);
        auto* automation = d.findChild<QCheckBox*>("Enable Automation");
        EXPECT_FALSE(automation->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("Shake Disc")->isEnabled());
        EXPECT_FALSE(d.findChild<QCheckBox*>("Disable Reject")->isEnabled());
        // The print boxes follow "Enable AutoPrint" and keep their states.
        auto* allCharts = d.findChild<QCheckBox*>("All Charts");
        EXPECT_FALSE(allCharts->isEnabled());
        // On, tick "All Charts", off again: the box is greyed but keeps its tick. After Apply the
        // two settings are therefore stored independently, AutoPrintEnable 0 and
        // AutoPrintAllCharts 1.
        Click(d, "Enable AutoPrint");
        EXPECT_TRUE(allCharts->isEnabled());
        Click(d, "All Charts");
        Click(d, "Enable AutoPrint");
        EXPECT_FALSE(allCharts->isEnabled());
        EXPECT_TRUE(allCharts->isChecked());
        Click(d, "Enable Automation");
        Click(d, "Apply");
        // The tick is taken back by Apply itself: with no loader found, the page shows the setting
        // in force, not the wish.
        EXPECT_FALSE(automation->isChecked());
        Click(d, "Cancel");
    });
    EXPECT_EQ(frame->Automation, 0);
    EXPECT_EQ(frame->Loader, nullptr);
    EXPECT_EQ(frame->AutoPrintEnable, 0);
    EXPECT_EQ(frame->AutoPrintAllCharts, 1);
    EXPECT_NE(ProfileText().find("Automation=0"), std::string::npos);
}

// A loader of model 1 on COM3, automation on.
class PreferencesLoaderTest : public PreferencesTest {
protected:
    void SetUp() override {
        // Calls the base of the base on purpose. PreferencesTest::SetUp would start the program at
        // once, on the bench without a loader and before the profile below exists.
        StartupFixture::SetUp();
        // Written before the start, since the loader is set up from these entries while the
        // program starts.
        WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                        "[DRIVE]\nRVKSerialNo=") +
                                kAnalyzerSerial + "\n");
        StartWith(rvk::test::benches::kOneAnalyzerWithLoader);
        // The tests of this fixture depend on a loader having been made, so a start without one
        // stops them here.
        ASSERT_NE(frame->Loader, nullptr);
    }
};

TEST_F(PreferencesLoaderTest, TabVisitsDisableRejectInTableOrderWithALoader) {
    Preferences([](QDialog& d) {
        auto* tabs = d.findChild<QTabWidget*>();
        // AutoPrint is off in this profile, so its four print boxes are disabled and missing from
        // the list below, while Max. Pages can still be reached.
        ShowTab(d, kAutomationTab);
        // Model 1 does not shake: Shake Disc stays out of the chain.
        EXPECT_EQ(TabChain(*tabs->widget(kAutomationTab)),
                  (std::vector<std::string>{"Enable Automation", "Prompt for Filename",
                                            "Disable Reject", "Enable AutoPrint", "Max. Pages"}));
        Click(d, "Cancel");
    });
}

TEST_F(PreferencesLoaderTest, ANewLoaderPortMakesTheLoaderAgainOrDropsIt) {
    // Nothing answers on COM4: the loader that failed there is dropped, not kept as model 0.
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 4);
        Click(d, "OK");
    });
    EXPECT_EQ(frame->LoaderPort, 4);
    EXPECT_EQ(frame->Loader, nullptr);
    // The result is dropped on purpose: it uses up the boxes from the failed port, so the final
    // check that no box appeared covers the switch to "NONE" alone.
    NewBoxes();

    // Made again on COM3, then "NONE" closes it and leaves none.
    frame->LoaderPort = 3;
    frame->Automation = 1;
    // Makes the loader directly from the two fields set above, without a restart, to give the
    // second half a working loader to close.
    frame->InitAutoloader();
    ASSERT_NE(frame->Loader, nullptr);
    EXPECT_NE(frame->Loader->m_model, kLoaderNone);
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 0);
        Click(d, "OK");
    });
    EXPECT_EQ(frame->LoaderPort, 0);
    EXPECT_EQ(frame->Loader, nullptr);
    // Giving up the loader by choosing "NONE" is a normal change and needs no message, unlike a
    // port where none is found.
    EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(PreferencesLoaderTest, AutomationOffClosesTheLoaderUnlessATestEnds) {
    doc->TestEnding = 1;
    Preferences([](QDialog& d) {
        ShowTab(d, kAutomationTab);
        // Model 1 does not shake.
        EXPECT_FALSE(d.findChild<QCheckBox*>("Shake Disc")->isEnabled());
        EXPECT_TRUE(d.findChild<QCheckBox*>("Disable Reject")->isEnabled());
        // Entry 1 stands for 2 pages. The edit rides along to show that a busy drive holds back
        // the port and automation changes, while other settings of the same Apply go in.
        Choose(d, "Max. Pages", 1);
        Click(d, "Enable Automation");
        Click(d, "Apply");
        EXPECT_TRUE(d.findChild<QCheckBox*>("Enable Automation")->isChecked());
        Click(d, "Cancel");
    });
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{
                              "Drive Busy! Port and automation changes were not applied."});
    // The loader is still there and automation is on in the frame as well, so the test that is
    // ending can finish with it.
    EXPECT_NE(frame->Loader, nullptr);
    EXPECT_EQ(frame->Automation, 1);
    EXPECT_EQ(frame->MaxPages, 2);

    // Mid-read the loader is free: that test will end as a manual one.
    doc->TestEnding = 0;
    doc->TestState = 0x20;
    // Unlike a port change, which this same state blocks, switching automation off is allowed
    // here: it takes the loader away and not the analyzer's connection.
    Preferences([](QDialog& d) {
        ShowTab(d, kAutomationTab);
        Click(d, "Enable Automation");
        Click(d, "OK");
    });
    // Idle again before the checks, so that the document is not left in a running state for the
    // tear-down.
    doc->TestState = 0;
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_EQ(frame->Loader, nullptr);
    EXPECT_EQ(frame->Automation, 0);
    EXPECT_NE(ProfileText().find("Automation=0"), std::string::npos);
}

} // namespace
