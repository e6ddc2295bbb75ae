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

#include "Benches.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "EmulatorProcess.h"
#include "MediaMode.h"
#include "TempFolder.h"
#include "chartkit/QCVersion.h"
#include "framework/FileDialogScript.h"
#include "framework/MessageBoxScript.h"
#include "sync/Clock.h"

// The fixture's tests name the benches and the serial number without their namespace.
using rvk::test::benches::kAnalyzerSerial;
using rvk::test::benches::kNoAnalyzer;
using rvk::test::benches::kOneAnalyzer;

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rvk::sync::Clock::Instance().SetScale(1);
        m_tmp = std::make_unique<rvk::test::TempFolder>("rvk-startup");
        m_dir = m_tmp->Path();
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
        m_tmp.reset();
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
    // The end of a test may ask for a file name: no dialog of the desktop ever opens.
    rvk::framework::FileDialogScript fileDialogs;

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

    std::unique_ptr<rvk::test::TempFolder> m_tmp;
    std::string m_dir;
    std::vector<Saved> m_saved;
};
