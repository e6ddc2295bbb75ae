#pragma once
// The started program against the emulator with one analyzer and its disc read, for the tests
// of the CD test views: the form's controls, the Start and Stop buttons, the ends of tests.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Benches.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CircWorkers.h"
#include "StartupFixture.h"
#include "TestThreadBlock.h"
#include "framework/MessagePump.h"

// 40 seconds of audio with a burst of E12 near its end.
inline const char* const kAudioDisc = "disc name=\"VIEW AUDIO\" medium=cd-rom\n"
                                      "session\n"
                                      "track audio length=00:40:00\n"
                                      "errors 0 e11=4 e21=1 e31=0 e12=2 e22=0 e32=0\n"
                                      "errors 30 e11=40 e21=6 e31=1 e12=450 e22=0 e32=0\n";

class MainViewFixture : public StartupFixture {
protected:
    // Tests end by saving their file: a data folder to save into, never the operator's.
    void SetUp() override {
        StartupFixture::SetUp();
        setenv("XDG_DOCUMENTS_DIR", (Dir() + "/docs").c_str(), 1);
        std::filesystem::create_directories(DataFolder());
    }
    std::string DataFolder() const { return Dir() + "/docs/RVK Data"; }
    std::vector<std::string> SavedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void TearDown() override {
        unsetenv("XDG_DOCUMENTS_DIR");
        g_testThreadBlock.Abort = 1;
        StopSerialReceiver(5000);
        if (doc) doc->JoinTestWorker();
        g_testThreadBlock.Abort = 0;
        StartupFixture::TearDown();
        doc = nullptr;
        view = nullptr;
    }

    // The program on a disc of the description, the disc read as the program reads it.
    void StartWith(const std::string& description, const std::string& more = {}) {
        using namespace rvk::test::benches;
        const std::string path = Dir() + "/disc.disc";
        std::ofstream(path) << description;
        ASSERT_TRUE(Start(kAdapter + Analyzer("0:0", "letter=D disc=" + path) +
                          PlainDrive("0:1", 'E') + more));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        view = theApp.MainTestView;
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1 && doc->DiscInfo.DiscPresent; }));
        Frame()->PostGapTest = 1;
        // The file is saved under its generated name, no question asked.
        Frame()->AutoSavePrompt = 0;
    }

    // The autoloader (the input bin as the loader's words say) on COM3 beside an analyzer
    // without a disc (the analyzer's words after its address), with the profile's options.
    void StartWithLoader(const std::string& loader, const std::string& options,
                         const std::string& analyzer = "letter=D") {
        WriteProfile("RVK", "[OPTIONS]\nRVKPort=1\nLoaderPort=3\nAutoSavePrompt=0\n" + options +
                                "[DRIVE]\nRVKSerialNo=" + rvk::test::benches::kAnalyzerSerial +
                                "\n");
        using namespace rvk::test::benches;
        ASSERT_TRUE(
            Start(kAdapter + Analyzer("0:0", analyzer) + PlainDrive("0:1", 'E') + Loader(loader)));
        doc = theApp.CurrentDocument;
        view = theApp.MainTestView;
    }
    // Automation with the autoloader: the disc put in starts the test by itself.
    void StartAutomated(const std::string& loader, const std::string& options = {}) {
        StartWithLoader(loader, "Automation=1\n" + options);
        ASSERT_NE(Frame()->Loader, nullptr);
    }
    void InsertShortDisc(int seconds) {
        const std::string path = Dir() + "/short.disc";
        std::ofstream(path) << "disc name=\"SHORT\" medium=cd-rom\nsession\n"
                               "track audio length=00:" +
                                   std::string(seconds < 10 ? "0" : "") + std::to_string(seconds) +
                                   ":00\nerrors 0 e11=4 e21=1 e31=0 e12=0 e22=0 e32=0\n";
        ASSERT_EQ(emulator->Ctl({"disc", "D", "insert", path}).find("error"), std::string::npos);
    }

    static bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            rvk::framework::WaitAndPumpMessages(10);
        }
        return true;
    }

    template <class W> W* Control(int id) const { return view->findChild<W*>(QString::number(id)); }
    QString Text(int id) const {
        if (auto* label = Control<QLabel>(id)) return label->text();
        return Control<QLineEdit>(id)->text();
    }
    void ClickStart() { Control<QPushButton>(CRVKMainView::IDC_START)->click(); }
    void ClickStop() { Control<QPushButton>(CRVKMainView::IDC_STOP)->click(); }
    // Limits the disc's E12 burst passes.
    void PassingLimits() {
        Frame()->AlarmLimits.AVE12 = Frame()->AlarmLimits.PK10E12 = 1000;
        Frame()->AlarmLimits.PKE12 = 1000;
        Frame()->AlarmLimits.GRADE[0] = 'F';
        doc->SetCircAlarmLimits();
    }
    bool TestEnded() const { return doc->TestState == 1; }
    // A test ended without automation ejects its disc: the operator closes the tray on it again
    // and the program reads it.
    void CloseTrayOnTheDisc() {
        ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 0 && !doc->TestEnding; }))
            << "the disc was ejected";
        emulator->Ctl({"tray", "D", "close"});
        ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1 && doc->DiscInfo.DiscPresent; }));
    }
    uint32_t Status() const { return doc->TestOutcomes[kErrorTestStatus]; }

    CRVKDoc* doc = nullptr;
    CRVKMainView* view = nullptr;
};

// The same with program time four times as fast: the emulator's reads and moves, the program's
// waits.
class QuickMainViewFixture : public MainViewFixture {
protected:
    void SetUp() override {
        MainViewFixture::SetUp();
        setenv("RVK_TIME_SCALE", "4", 1);
    }
    void TearDown() override {
        unsetenv("RVK_TIME_SCALE");
        MainViewFixture::TearDown();
    }
};
