#pragma once
// A test's read worker against the emulator's analyzer drive at D: holding a disc of the
// test's own, inside an application: the drive attached and ready, the parameter block, the
// worker run to its end, and the commands the drive was given.
#include "AspiEntryPoints.h"
#include "Benches.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "EmulatorProcess.h"
#include "FrameworkFixture.h"
#include "Messages.h"
#include "TempFolder.h"
#include "TestThreadBlock.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"
#include "framework/WorkerThread.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class AnalyzerWorkerTest : public FrameworkTest {
protected:
    using WorkerStart =
        std::function<std::shared_ptr<rvk::framework::WorkerThread>(TestThreadBlock*)>;

    // Starts the bench (the analyzer with the disc `discText`, then `moreBench`) and attaches
    // the drive once it is ready.
    void StartAnalyzer(const std::string& discText, const std::string& moreBench = {}) {
        setenv("RVK_TIME_SCALE", "10", 1); // the emulator runs on the test's scale
        const std::string disc = folder.File("test.disc");
        std::ofstream(disc) << discText;
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(
            rvk::test::benches::kAdapter +
            rvk::test::benches::Analyzer("0:0", "letter=D disc=" + disc) + moreBench);
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
        std::snprintf(s_letters, sizeof s_letters, "%s", rvk::aspi::CdromDriveLetters().c_str());
        s_count = int(std::string(s_letters).size());
        CScsiDevice::SetCdromLetters(s_letters, &s_count);
        list = std::make_unique<CScsiDeviceList>(true, 5, false);
        ASSERT_EQ(list->m_deviceCount, 1u);
        device = std::make_unique<CRVKDevice>(rvk::serial::kInvalidPort);
        ASSERT_EQ(device->Attach(list->GetDevice(0)), 0u);
        for (int i = 0; i < 60 && device->PollDiscState() != kStateReady; ++i)
            rvk::sync::SleepMs(250);
        ASSERT_EQ(device->m_state, kStateReady);
        device->m_hMainViewWnd = window.GetSafeHwnd();
        block = std::make_unique<TestThreadBlock>();
        Ctl({"clear-log", "D"});
    }
    void TearDown() override {
        device.reset();
        list.reset();
        emulator.reset();
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        unsetenv("RVK_TIME_SCALE");
        FrameworkTest::TearDown();
    }
    void Ctl(std::vector<std::string> args) {
        const std::string answer = emulator->Ctl(args);
        ASSERT_NE(answer.rfind("error", 0), 0u) << answer;
    }

    // Runs a worker to its end and gives its exit code; the test-done message came, once.
    uint32_t RunWorker(const WorkerStart& start) {
        const size_t before = window.Count();
        std::shared_ptr<rvk::framework::WorkerThread> worker = start(block.get());
        EXPECT_NE(worker, nullptr);
        if (!worker) return rvk::framework::STILL_ACTIVE;
        EXPECT_TRUE(
            PumpUntil([&] { return worker->GetExitCode() != rvk::framework::STILL_ACTIVE; }));
        EXPECT_TRUE(PumpUntil([&] { return window.Count() > before; }));
        const std::vector<RecordingWindow::Received> got = window.All();
        EXPECT_EQ(got.size(), before + 1);
        if (got.size() > before) {
            EXPECT_EQ(got[before].msg, WM_TEST_DONE);
        }
        return worker->GetExitCode();
    }
    // The command blocks the drive was given since the last call.
    std::vector<std::vector<uint8_t>> Commands() {
        std::vector<std::vector<uint8_t>> commands;
        std::istringstream log(emulator->Ctl({"log", "D"}));
        Ctl({"clear-log", "D"});
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("cdb=", 0) != 0) continue;
            const std::string hex = line.substr(4, line.find(' ') - 4);
            std::vector<uint8_t> cdb;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                cdb.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
            commands.push_back(cdb);
        }
        return commands;
    }
    static uint32_t Be32(const std::vector<uint8_t>& cdb, size_t i) {
        return uint32_t(cdb[i]) << 24 | uint32_t(cdb[i + 1]) << 16 | uint32_t(cdb[i + 2]) << 8 |
               cdb[i + 3];
    }
    SampleRecord Slot(int i) {
        SampleRingGuard guard;
        return block->Ring[i];
    }
    uint8_t Batch() {
        SampleRingGuard guard;
        return block->BatchCount;
    }
    uint32_t Samples() {
        SampleRingGuard guard;
        return block->SampleCount;
    }

    rvk::test::TempFolder folder{"rvk-worker"};
    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CScsiDeviceList> list;
    std::unique_ptr<CRVKDevice> device;
    std::unique_ptr<TestThreadBlock> block;
    RecordingWindow window;
    rvk::framework::MessageBoxScript boxes;

private:
    static inline char s_letters[29];
    static inline int s_count = 0;
};
