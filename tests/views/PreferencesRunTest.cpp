// The Preferences sheet in the started program against the emulator: the speed the disc poll
// sends once the drive is ready, the analyzer's link and the loader followed to the ports they
// moved to, automation switched on and off, and what stays while a test reads, a load cycle
// runs or a test ends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <sstream>

#include "CLoader.h"
#include "CommandIds.h"
#include "DialogDriver.h"
#include "LoadCycle.h"
#include "MainViewFixture.h"
#include "SheetControls.h"
#include "serial/Serial.h"

using rvk::test::Choose;
using rvk::test::Click;
using rvk::test::ShowTab;

namespace {

constexpr char kDriveBusy[] = "Drive Busy! Port and automation changes were not applied.";

// A command of the drive's log: its place in the log, and the speed code of a MODE SELECT of
// the speed page (-1 for any other command).
struct Logged {
    size_t line;
    int speedCode;
    bool read;
};

class PreferencesRunTest : public QuickMainViewFixture {
protected:
    // Opens the sheet and runs action in it; the driver's watchdog watches this sheet only, as
    // a series of tests outlasts it.
    void Preferences(std::function<void(QDialog&)> action) {
        DialogDriver driver;
        auto ran = driver.WhenShown("CPropertySheet", std::move(action));
        Frame()->OnCmdMsg(ID_PREFERENCES);
        EXPECT_TRUE(*ran);
    }
    // Opens the sheet from the message loop as soon as when() holds, once; true once it ran.
    std::shared_ptr<bool> PreferencesWhen(std::function<bool()> when,
                                          std::function<void(QDialog&)> action) {
        auto ran = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [this, timer, when, action, ran] {
            if (!when()) return;
            timer->stop();
            timer->deleteLater();
            Preferences(action);
            *ran = true;
        });
        timer->start();
        return ran;
    }

    // The drive's commands since its log was cleared: the speed codes sent and the reads.
    std::vector<Logged> Commands() {
        std::vector<Logged> commands;
        std::istringstream log(emulator->Ctl({"log", "D"}));
        size_t n = 0;
        for (std::string line; std::getline(log, line); ++n) {
            // MODE SELECT(6) of the 8-byte speed page: 00 00 00 00 31 02 CODE 01.
            const std::string speed = "cdb=150000000800 dir=out len=8 out=000000003102";
            int code = -1;
            if (line.rfind(speed, 0) == 0)
                code = std::stoi(line.substr(speed.size(), 2), nullptr, 16);
            commands.push_back({n, code, line.rfind("cdb=d8", 0) == 0});
        }
        return commands;
    }
    std::vector<int> SpeedCodes() {
        std::vector<int> codes;
        for (const Logged& c : Commands())
            if (c.speedCode >= 0) codes.push_back(c.speedCode);
        return codes;
    }
    bool BoxShown(const std::string& text) const {
        const std::vector<std::string> texts = boxes.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::string LoaderShow() { return emulator->Ctl({"loader", "show"}); }
    bool Reading() const { return (doc->TestState & 0x20) != 0; }
    // Enable Automation cleared and confirmed: the loader is gone.
    void SwitchAutomationOff() {
        Preferences([](QDialog& d) {
            ShowTab(d, "Automation");
            Click(d, "Enable Automation");
            Click(d, "OK");
        });
        EXPECT_EQ(Frame()->Loader, nullptr);
        EXPECT_EQ(Frame()->Automation, 0);
    }
};

// Idle, the speed goes with the next poll that finds the drive ready: nothing while the tray
// stands open, the code of the list's entry once a disc is read (code 4 is never sent).
TEST_F(PreferencesRunTest, TheSpeedGoesOutWithThePollThatFindsTheDriveReady) {
    StartWith(kAudioDisc);
    emulator->Ctl({"tray", "D", "open"});
    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 0; }));
    emulator->Ctl({"clear-log", "D"});
    Preferences([](QDialog& d) {
        Choose(d, "CD Speed", 2);
        Click(d, "OK");
    });
    rvk::framework::WaitAndPumpMessages(1500);
    EXPECT_TRUE(SpeedCodes().empty());
    emulator->Ctl({"tray", "D", "close"});
    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1 && doc->DiscInfo.DiscPresent; }));
    ASSERT_TRUE(PumpUntil([&] { return doc->PendingSpeed < 0; }, 5000));
    ASSERT_FALSE(SpeedCodes().empty());
    EXPECT_EQ(SpeedCodes().back(), 2);

    for (const auto& [index, code] : {std::pair{4, 5}, std::pair{5, 6}, std::pair{0, 0}}) {
        emulator->Ctl({"clear-log", "D"});
        Preferences([index = index](QDialog& d) {
            Choose(d, "CD Speed", index);
            Click(d, "OK");
        });
        EXPECT_TRUE(PumpUntil([&] { return !SpeedCodes().empty(); }, 5000)) << index;
        EXPECT_EQ(SpeedCodes(), std::vector<int>{code}) << index;
        EXPECT_EQ(doc->m_pDevice->m_speedIndex, uint32_t(index));
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// A speed chosen while a test reads waits: the test's reads run at the speed they began with,
// and the new code follows the last of them.
TEST_F(PreferencesRunTest, DuringATestTheSpeedWaitsForTheDriveReady) {
    StartWith(kAudioDisc);
    ASSERT_EQ(emulator->Ctl({"fault", "D", "delay", "30", "count=100000", "opcode=0xD8"}), "ok");
    doc->StopAt = 150 + 8 * 75;
    PassingLimits();
    emulator->Ctl({"clear-log", "D"});
    ClickStart();
    ASSERT_TRUE(Reading());
    Preferences([](QDialog& d) {
        Choose(d, "CD Speed", 1);
        Click(d, "OK");
    });
    EXPECT_TRUE(Reading());
    EXPECT_TRUE(SpeedCodes().empty() || SpeedCodes().back() != 1);
    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 0 && !doc->TestEnding; }, 60000));
    EXPECT_EQ(Status(), 2u) << (boxes.Count() ? boxes.Texts().back() : "");
    CloseTrayOnTheDisc();
    ASSERT_TRUE(PumpUntil([&] { return doc->PendingSpeed < 0; }, 10000));
    const std::vector<Logged> commands = Commands();
    size_t lastRead = 0, firstNewSpeed = commands.size();
    for (const Logged& c : commands) {
        if (c.read) lastRead = c.line;
        if (c.speedCode == 1 && firstNewSpeed == commands.size()) firstNewSpeed = c.line;
    }
    ASSERT_LT(firstNewSpeed, commands.size());
    EXPECT_GT(firstNewSpeed, lastRead);
}

// The analyzer's link moved to COM2: the program's COM1 hung up; RVK Port "COM 2" opens the
// new one and the next test's error counts stream through it.
TEST_F(PreferencesRunTest, RvkPortFollowsTheMovedLinkAndTheNextTestStreams) {
    StartWith(kAudioDisc);
    ASSERT_EQ(emulator->Ctl({"link", "D", "port", "2"}), "link=COM2\n");
    Preferences([](QDialog& d) {
        Choose(d, "RVK Port", 2);
        Click(d, "OK");
    });
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Frame()->RVKPort, 2);
    ASSERT_NE(Frame()->ComPort, rvk::serial::kInvalidPort);
    EXPECT_EQ(doc->m_pDevice->m_hSerialPort, Frame()->ComPort);

    doc->StopAt = 150 + 6 * 75;
    PassingLimits();
    ClickStart();
    ASSERT_TRUE(Reading());
    ASSERT_TRUE(PumpUntil([&] { return !Reading() && !doc->TestEnding; }, 60000));
    EXPECT_EQ(Status(), 2u) << (boxes.Count() ? boxes.Texts().back() : "");
    const std::string link = emulator->Ctl({"serial", "D", "show"});
    EXPECT_EQ(link.find("records=0"), std::string::npos) << link;
}

// The loader moved to COM4: Loader Port "COM 4" makes the loader again there; a port where
// nothing answers leaves no loader at all.
TEST_F(PreferencesRunTest, LoaderPortMakesTheLoaderAgainOrDropsIt) {
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1");
    ASSERT_EQ(emulator->Ctl({"loader", "port", "4"}), "port=COM4\n");
    emulator->Ctl({"loader", "journal", "clear"});
    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 4);
        Click(d, "OK");
    });
    ASSERT_NE(Frame()->Loader, nullptr);
    EXPECT_EQ(Frame()->Loader->m_model, kLoaderModel1);
    EXPECT_EQ(Frame()->LoaderPort, 4);
    EXPECT_NE(emulator->Ctl({"loader", "journal"}).find("bytes=\"V\""), std::string::npos);

    Preferences([](QDialog& d) {
        Choose(d, "Loader Port", 2);
        Click(d, "OK");
    });
    EXPECT_EQ(Frame()->Loader, nullptr);
    EXPECT_EQ(Frame()->LoaderPort, 2);
}

// Automation switched on finds the model 3 loader and offers Shake Disc; switched off, the
// loader's error state is cleared before its port closes.
TEST_F(PreferencesRunTest, AutomationOnFindsTheLoaderAndOffClearsItsError) {
    StartWithLoader("model=3 port=3 serves=D", "Automation=0\n");
    ASSERT_EQ(Frame()->Loader, nullptr);
    Preferences([](QDialog& d) {
        ShowTab(d, "Automation");
        auto* shake = d.findChild<QCheckBox*>("Shake Disc");
        EXPECT_FALSE(shake->isEnabled());
        Click(d, "Enable Automation");
        Click(d, "Apply");
        EXPECT_TRUE(shake->isEnabled());
        Click(d, "Cancel");
    });
    ASSERT_NE(Frame()->Loader, nullptr);
    EXPECT_EQ(Frame()->Loader->m_model, kLoaderModel3);
    EXPECT_EQ(Frame()->Automation, 1);

    emulator->Ctl({"loader", "journal", "clear"});
    SwitchAutomationOff();
    EXPECT_NE(emulator->Ctl({"loader", "journal"}).find("bytes=\"E\" answer=\"X\""),
              std::string::npos);
    EXPECT_TRUE(boxes.Texts().empty());
}

// A port change while the series' first test reads is refused with one box; the series goes
// on with both discs sorted.
TEST_F(PreferencesRunTest, APortChangeMidTestIsRefusedAndTheSeriesCompletes) {
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1 move-ms=400");
    InsertShortDisc(20);
    ASSERT_TRUE(PumpUntil([&] { return Reading(); }, 60000));
    Preferences([](QDialog& d) {
        Choose(d, "RVK Port", 2);
        Click(d, "OK");
    });
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kDriveBusy});
    EXPECT_EQ(Frame()->RVKPort, 1);
    ASSERT_TRUE(PumpUntil([&] { return BoxShown("Out of Discs"); }, 120000));
    const std::string show = LoaderShow();
    EXPECT_NE(show.find("output count=2"), std::string::npos) << show;
    EXPECT_EQ(SavedFiles().size(), 2u);
}

// Automation off while the disc is read: the loader goes at once and that test ends as a
// manual one, its disc ejected, nothing sorted.
TEST_F(PreferencesRunTest, AutomationOffMidReadEndsThatTestAsAManualOne) {
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1 move-ms=400");
    InsertShortDisc(20);
    ASSERT_TRUE(PumpUntil([&] { return Reading(); }, 60000));
    SwitchAutomationOff();
    ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 0 && !doc->TestEnding; }, 60000));
    const std::string tray = emulator->Ctl({"tray", "D", "show"});
    EXPECT_EQ(tray.rfind("tray=open disc=\"SHORT\"", 0), 0u) << tray;
    EXPECT_EQ(SavedFiles().size(), 1u);
    const std::string show = LoaderShow();
    EXPECT_NE(show.find("output count=0"), std::string::npos) << show;
    EXPECT_NE(show.find("input count=1"), std::string::npos) << show;
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// A confirmation while this program's loader is busy keeps the loader, automation and port:
// in Start's load cycle, and in the end of a test (sorting, loading the next disc).
TEST_F(PreferencesRunTest, LoaderChangesWaitForTheLoadCycleAndTheEndOfATest) {
    StartAutomated("model=1 port=3 serves=D input=cycle-good:G1,cycle-good:G2 move-ms=400");
    CLoader* loader = Frame()->Loader;
    const auto changeLoader = [](QDialog& d) {
        Choose(d, "Loader Port", 2);
        ShowTab(d, "Automation");
        Click(d, "Enable Automation");
        Click(d, "OK");
    };
    auto inCycle =
        PreferencesWhen([] { return rvk::views::StartLoadCycleRunning(); }, changeLoader);
    ClickStart();
    EXPECT_TRUE(*inCycle);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kDriveBusy});
    EXPECT_EQ(Frame()->Loader, loader);
    EXPECT_EQ(Frame()->Automation, 1);
    EXPECT_EQ(Frame()->LoaderPort, 3);

    ASSERT_TRUE(PumpUntil([&] { return Reading(); }, 60000));
    auto inEnd = PreferencesWhen([&] { return doc->TestEnding != 0; }, changeLoader);
    ASSERT_TRUE(PumpUntil([&] { return *inEnd; }, 60000));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kDriveBusy, kDriveBusy}));
    EXPECT_EQ(Frame()->Loader, loader);
    EXPECT_EQ(Frame()->Automation, 1);
    EXPECT_EQ(Frame()->LoaderPort, 3);
    ASSERT_TRUE(PumpUntil([&] { return BoxShown("Out of Discs"); }, 120000));
    const std::string show = LoaderShow();
    EXPECT_NE(show.find("output count=2"), std::string::npos) << show;
}

} // namespace
