/*
 * Builds a loader bench in three steps: SetUp makes the share folder and installs the loader
 * settings, Start launches the emulator with the test's loader line, and OpenAnalyzer, which needs
 * the running emulator, creates the drive that PollUntilReady polls. Emulator and program clock
 * share a time scale of 10. TearDown drops the drive before closing the port it was built on.
 */
#pragma once
// The emulator with one analyzer (D:, no disc unless told) and the loader its bench line describes,
// the analyzer drive with its serial link open as the main frame and document have it, named
// objects in a private folder and message boxes recorded.
#include "Benches.h"
#include "CLoader.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "EmulatorProcess.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Adds the newline after the loader line itself, so callers pass that line without one.
inline std::string LoaderBench(const std::string& loaderLine,
                               const std::string& analyzer = "letter=D") {
    namespace benches = rvk::test::benches;
    return benches::kAdapter + benches::Analyzer("0:0", analyzer) + loaderLine + "\n";
}

class EmulatorLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Start, because the emulator process inherits the environment.
        setenv("RVK_TIME_SCALE", "10", 1);
        rvk::sync::Clock::Instance().SetScale(10);
        char folder[] = "/tmp/rvk-loader-share-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        chmod(folder, 0700);
        m_share = folder;
        rvk::LoaderSettings settings = rvk::LoaderSettings::ForInstance(1);
        settings.shareDirectory = m_share;
        settings.shake = [] { return 0u; };
        settings.automationOff = [this] { automationOff = true; };
        // Looks the drive up at each call, so the settings can be installed before OpenAnalyzer
        // has made it; until then it gives null.
        settings.analyzerDrive = [this] { return analyzer.get(); };
        CLoader::SetSettings(settings);
    }
    void TearDown() override {
        analyzer.reset();
        rvk::serial::ClosePort(m_analyzerPort);
        emulator.reset();
        // Withdraws the pointers to this fixture's members before they go away.
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        unsetenv("RVK_TIME_SCALE");
        rvk::sync::Clock::Instance().SetScale(1);
        std::string clean = "rm -rf '" + m_share + "'";
        (void)std::system(clean.c_str());
    }
    // A failed ASSERT here or in OpenAnalyzer leaves only that helper; the calling test runs on
    // unless it checks for it.
    void Start(const std::string& loaderLine, const std::string& analyzer = "letter=D") {
        emulator =
            std::make_unique<rvk::emulator::EmulatorProcess>(LoaderBench(loaderLine, analyzer));
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
    }
    // The analyzer drive with its serial link open, as the main frame and document have it.
    void OpenAnalyzer() {
        m_analyzerPort = rvk::serial::OpenPort("COM1");
        ASSERT_NE(m_analyzerPort, rvk::serial::kInvalidPort);
        rvk::serial::LineSettings line;
        line.baudRate = 38400;
        line.parity = rvk::serial::Parity::Mark;
        ASSERT_TRUE(rvk::serial::SetLineSettings(m_analyzerPort, line));
        // The letters are registered before the list is built, since its devices get their drive
        // letters from them.
        std::snprintf(m_letters, sizeof m_letters, "%s", rvk::aspi::CdromDriveLetters().c_str());
        m_count = int(std::strlen(m_letters));
        CScsiDevice::SetCdromLetters(m_letters, &m_count);
        m_list = std::make_unique<CScsiDeviceList>(true, 5, false);
        analyzer = std::make_unique<CRVKDevice>(m_analyzerPort);
        ASSERT_EQ(analyzer->Attach(m_list->GetDevice(0)), 0u);
    }
    const std::string& ShareDirectory() const { return m_share; }
    std::string Show() { return emulator->Ctl({"loader", "show"}); }
    // Gives up after 80 polls, 20 seconds of program time, and returns the last state, so the
    // caller must compare it with 1.
    uint32_t PollUntilReady() {
        uint32_t s = 0;
        for (int i = 0; i < 80 && s != 1; ++i) {
            s = analyzer->PollDiscState();
            if (s != 1) rvk::sync::SleepMs(250);
        }
        return s;
    }

    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CRVKDevice> analyzer;
    rvk::framework::MessageBoxScript boxes;
    bool automationOff = false;

private:
    std::string m_share;
    rvk::serial::PortHandle m_analyzerPort = rvk::serial::kInvalidPort;
    char m_letters[29] = {};
    int m_count = 0;
    // Declared after the drive and so destroyed first; TearDown's reset of the drive keeps it from
    // outliving its list.
    std::unique_ptr<CScsiDeviceList> m_list;
};
