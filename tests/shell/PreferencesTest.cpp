// The Preferences sheet in the started program: what its pages show, what OK, Apply and
// Cancel put in force and into the profile, the password before calibration changes, a
// refused field, and the ports kept while a test runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "Benches.h"
#include "CLoader.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CommandIds.h"
#include "DialogDriver.h"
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

class PreferencesTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        StartWith(kOneAnalyzer);
    }
    void StartWith(const std::string& bench) {
        ASSERT_TRUE(Start(bench));
        frame = Frame();
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        theApp.Password = SettingsPassword::Protect("Secret7", SettingsPassword::Cost::Fast);
        // The profile as the program writes it.
        ASSERT_TRUE(frame->SaveSettings(*theApp.GetProfile(), theApp.Password));
        before = ProfileText();
        m_boxesSeen = boxes.Count();
    }
    void TearDown() override {
        theApp.ModulePresent = false;
        StartupFixture::TearDown();
    }

    // The texts of the boxes shown since the last call (or since the set-up).
    std::vector<std::string> NewBoxes() {
        std::vector<std::string> texts = boxes.Texts();
        texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(m_boxesSeen));
        m_boxesSeen = boxes.Count();
        return texts;
    }

    std::string ProfilePath() const { return Dir() + "/profile/RVK.ini"; }
    std::string ProfileText() const {
        std::ifstream in(ProfilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ino_t ProfileInode() const {
        struct stat st {};
        stat(ProfilePath().c_str(), &st);
        return st.st_ino;
    }
    // The lines of after that before lacks.
    static std::set<std::string> NewLines(const std::string& before, const std::string& after) {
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
        auto ran = driver.WhenShown("CPropertySheet", std::move(action));
        frame->OnCmdMsg(ID_PREFERENCES);
        EXPECT_TRUE(*ran);
    }
    // Answers the password dialog with text.
    std::shared_ptr<bool> PasswordWith(const char* text) {
        return driver.WhenShown("CPassword", [text](QDialog& d) {
            d.findChild<QLineEdit*>("Password")->setText(text);
            d.findChild<QPushButton*>("OK")->click();
        });
    }

    DialogDriver driver;
    CMainFrame* frame = nullptr;
    CRVKDoc* doc = nullptr;
    std::string before;

private:
    size_t m_boxesSeen = 0;
};

TEST_F(PreferencesTest, OkPutsTheEditsInForceAndSavesExactlyThem) {
    Preferences([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Preferences");
        auto* tabs = d.findChild<QTabWidget*>();
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), "Settings");
        EXPECT_EQ(tabs->tabText(1), "Analog Calibration");
        EXPECT_EQ(tabs->tabText(2), "Automation");
        auto* speeds = d.findChild<QComboBox*>("CD Speed");
        ASSERT_EQ(speeds->count(), 6);
        EXPECT_EQ(speeds->itemText(5), "40X CAV");
        EXPECT_EQ(d.findChild<QComboBox*>("RVK Port")->currentText(), "COM 1");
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
    EXPECT_EQ(NewLines(after, before).size(), 2u);
}

TEST_F(PreferencesTest, UnchangedOkAsksNothingAndRewritesTheSameBytes) {
    auto password = PasswordWith("Secret7");
    Preferences([](QDialog& d) { Click(d, "OK"); });
    EXPECT_FALSE(*password);
    EXPECT_EQ(ProfileText(), before);
}

TEST_F(PreferencesTest, CancelKeepsTheProfileAndWhatApplyTook) {
    const ino_t inode = ProfileInode();
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        Click(d, "Cancel");
    });
    EXPECT_EQ(frame->WriteMode, 1);
    EXPECT_EQ(ProfileText(), before);
    EXPECT_EQ(ProfileInode(), inode);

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

TEST_F(PreferencesTest, TestSelectionRules) {
    struct Case {
        int mediaMode;
        bool module;
        std::vector<const char*> clicks;
        int cdTests, dvdTests, postGap, validate;
    };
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
    const float offset = frame->Calibration[rvk::measure::CalCdREF].offset;
    // Wrong: the calibration stays and is shown again, the first page's change is applied.
    auto wrong = PasswordWith("secret7");
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        ShowTab(d, 1);
        Type(d, "CD REF Offset", "1.5");
        Click(d, "Apply");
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
        ShowTab(d, 1);
        Type(d, "CD REF Offset", "1.5");
        Click(d, "OK");
    });
    EXPECT_TRUE(*right);
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdREF].offset, 1.5f);
    EXPECT_EQ(frame->Calibration[rvk::measure::CalCdI11].offset, 1234.567f);
    EXPECT_NE(ProfileText().find("CDoffset=1.500"), std::string::npos);
}

TEST_F(PreferencesTest, ARefusedFieldComesToTheFrontAndNothingIsApplied) {
    Preferences([](QDialog& d) {
        Click(d, "Get Write Mode");
        ShowTab(d, 1);
        Type(d, "CD REF Gain", "nan");
        ShowTab(d, 0); // refused: the page stays
        EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), 1);
        Click(d, "OK");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), 1);
        Click(d, "Cancel");
    });
    EXPECT_EQ(NewBoxes(),
              (std::vector<std::string>{fw::kEnterNumberPrompt, fw::kEnterNumberPrompt}));
    EXPECT_EQ(frame->WriteMode, 1);
    EXPECT_EQ(ProfileText(), before);
}

TEST_F(PreferencesTest, PortsStayWhileATestRunsOrEnds) {
    for (auto busy : {std::function<void()>([this] { doc->TestState = 0x20; }),
                      std::function<void()>([this] { doc->TestEnding = 1; })}) {
        busy();
        Preferences([](QDialog& d) {
            Choose(d, "RVK Port", 2);
            Click(d, "Get Write Mode");
            Click(d, "Apply");
            EXPECT_EQ(d.findChild<QComboBox*>("RVK Port")->currentIndex(), 1);
            Click(d, "Cancel");
        });
        EXPECT_EQ(NewBoxes(), std::vector<std::string>{
                                  "Drive Busy! Port and automation changes were not applied."});
        EXPECT_EQ(frame->RVKPort, 1);
        EXPECT_NE(frame->ComPort, rvk::serial::kInvalidPort);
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
    EXPECT_EQ(doc->m_pDevice->m_hSerialPort, rvk::serial::kInvalidPort);
}

TEST_F(PreferencesTest, LoaderPortWithoutALoaderWaitsForTheNextStart) {
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 3);
        Click(d, "OK");
    });
    EXPECT_EQ(NewBoxes(),
              std::vector<std::string>{"Please re-start the program to\n\rinitalize AutoLoader"});
    EXPECT_EQ(frame->LoaderPort, 3);
    EXPECT_EQ(frame->Loader, nullptr);
}

TEST_F(PreferencesTest, AutomationWithNoLoaderFoundStaysOff) {
    frame->LoaderPort = 4; // nothing there
    Preferences([](QDialog& d) {
        ShowTab(d, 2);
        auto* automation = d.findChild<QCheckBox*>("Enable Automation");
        EXPECT_FALSE(automation->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("Shake Disc")->isEnabled());
        EXPECT_FALSE(d.findChild<QCheckBox*>("Disable Reject")->isEnabled());
        // The print boxes follow "Enable AutoPrint" and keep their states.
        auto* allCharts = d.findChild<QCheckBox*>("All Charts");
        EXPECT_FALSE(allCharts->isEnabled());
        Click(d, "Enable AutoPrint");
        EXPECT_TRUE(allCharts->isEnabled());
        Click(d, "All Charts");
        Click(d, "Enable AutoPrint");
        EXPECT_FALSE(allCharts->isEnabled());
        EXPECT_TRUE(allCharts->isChecked());
        Click(d, "Enable Automation");
        Click(d, "Apply");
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
        StartupFixture::SetUp();
        WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\nAutomation=1\nLoaderPort=3\n"
                                        "[DRIVE]\nRVKSerialNo=") +
                                kAnalyzerSerial + "\n");
        StartWith(rvk::test::benches::kOneAnalyzerWithLoader);
        ASSERT_NE(frame->Loader, nullptr);
    }
};

TEST_F(PreferencesLoaderTest, ANewLoaderPortMakesTheLoaderAgainOrDropsIt) {
    // Nothing answers on COM4: the loader that failed there is dropped, not kept as model 0.
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 4);
        Click(d, "OK");
    });
    EXPECT_EQ(frame->LoaderPort, 4);
    EXPECT_EQ(frame->Loader, nullptr);
    NewBoxes();

    // Made again on COM3, then "NONE" closes it and leaves none.
    frame->LoaderPort = 3;
    frame->Automation = 1;
    frame->InitAutoloader();
    ASSERT_NE(frame->Loader, nullptr);
    EXPECT_NE(frame->Loader->m_model, kLoaderNone);
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 0);
        Click(d, "OK");
    });
    EXPECT_EQ(frame->LoaderPort, 0);
    EXPECT_EQ(frame->Loader, nullptr);
    EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(PreferencesLoaderTest, AutomationOffClosesTheLoaderUnlessATestEnds) {
    doc->TestEnding = 1;
    Preferences([](QDialog& d) {
        ShowTab(d, 2);
        // Model 1 does not shake.
        EXPECT_FALSE(d.findChild<QCheckBox*>("Shake Disc")->isEnabled());
        EXPECT_TRUE(d.findChild<QCheckBox*>("Disable Reject")->isEnabled());
        Choose(d, "Max. Pages", 1);
        Click(d, "Enable Automation");
        Click(d, "Apply");
        EXPECT_TRUE(d.findChild<QCheckBox*>("Enable Automation")->isChecked());
        Click(d, "Cancel");
    });
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{
                              "Drive Busy! Port and automation changes were not applied."});
    EXPECT_NE(frame->Loader, nullptr);
    EXPECT_EQ(frame->Automation, 1);
    EXPECT_EQ(frame->MaxPages, 2);

    // Mid-read the loader is free: that test will end as a manual one.
    doc->TestEnding = 0;
    doc->TestState = 0x20;
    Preferences([](QDialog& d) {
        ShowTab(d, 2);
        Click(d, "Enable Automation");
        Click(d, "OK");
    });
    doc->TestState = 0;
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_EQ(frame->Loader, nullptr);
    EXPECT_EQ(frame->Automation, 0);
    EXPECT_NE(ProfileText().find("Automation=0"), std::string::npos);
}

} // namespace
