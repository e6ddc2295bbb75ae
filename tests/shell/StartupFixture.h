#pragma once
// Runs the program's start-up in this process against the emulator: a private folder for
// the profile, the instance lock and the shell registration; boxes answered by a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CRVKApp.h"
#include "EmulatorProcess.h"
#include "MediaMode.h"
#include "chartkit/QCVersion.h"
#include "framework/MessageBoxScript.h"
#include "sync/Clock.h"

// The analyzer at D: (with its module) and a plain drive at E:, as the demo bench has them.
inline const char* const kOneAnalyzer =
    "adapter 0 id=7 max-targets=8\n"
    "drive 0:0 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=D "
    "disc=demo\n"
    "drive 0:1 type=5 removable=yes vendor=EMULATED product=\"PLAIN CD-ROM\" letter=E disc=demo\n";

inline const char* const kNoAnalyzer =
    "adapter 0 id=7 max-targets=8\n"
    "drive 0:1 type=5 removable=yes vendor=EMULATED product=\"PLAIN CD-ROM\" letter=E disc=demo\n";

inline const char* const kAnalyzerSerial = "A12345-0001";

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rvk::sync::Clock::Instance().SetScale(1);
        char pattern[] = "/tmp/rvk-startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        for (const char* sub : {"run", "profile", "data"})
            std::filesystem::create_directory(m_dir + "/" + sub);
        std::filesystem::permissions(m_dir + "/run", std::filesystem::perms::owner_all);
        Keep("XDG_RUNTIME_DIR", m_dir + "/run");
        Keep("RVK_PROFILE_DIR", m_dir + "/profile");
        Keep("XDG_DATA_HOME", m_dir + "/data");
        // The analyzer's serial number as its module carries it, and its link on COM1.
        WriteProfile("RVK", std::string("[OPTIONS]\nRVKPort=1\n[DRIVE]\nRVKSerialNo=") +
                                kAnalyzerSerial + "\n");
        WriteProfile("RVK2", std::string("[OPTIONS]\nRVKPort=1\n[DRIVE]\nRVKSerialNo=") +
                                 kAnalyzerSerial + "\n");
    }

    void TearDown() override {
        theApp.ExitInstance();
        theApp.CommandLine = CRVKCommandLine();
        theApp.ChartKitVersion = &rvk::chartkit::QCGetVersion;
        theApp.BusyFlag = false;
        MediaMode = kMediaCd;
        InstanceNumber = 1;
        emulator.reset();
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void WriteProfile(const std::string& title, const std::string& text) {
        std::ofstream(m_dir + "/profile/" + title + ".ini") << text;
    }

    // Starts the emulator with the bench and runs start-up with the arguments.
    bool Start(const std::string& bench, std::vector<std::string> args = {}, int instance = 1) {
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(bench);
        EXPECT_TRUE(emulator->Started()) << emulator->StartError();
        InstanceNumber = instance;
        theApp.SetArguments(std::move(args));
        return theApp.InitInstance();
    }

    CMainFrame* Frame() const { return theApp.m_pMainWnd; }

    std::string Dir() const { return m_dir; }

    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    rvk::framework::MessageBoxScript boxes;

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    void Keep(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value.c_str(), 1);
    }

    std::string m_dir;
    std::vector<Saved> m_saved;
};
