// The SCSI layer against the instrument emulator's manager, found by name on the library path.
#include "AspiEntryPoints.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CdCommands.h"
#include "EmulatorProcess.h"
#include "ScsiBaseDevice.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "aspi/ManagerLibrary.h"
#include "sync/Clock.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <thread>

namespace {
char g_letters[29];
int g_count = 0;

// The trace's lines without the time stamp before them and the time taken after them.
std::vector<std::string> TracedCommands(const rvk::trace::testing::TraceCapture& trace) {
    static const std::regex elapsed(R"( \d+\.\d{3} ms$)");
    std::vector<std::string> commands;
    for (const std::string& line : trace.Bodies())
        commands.push_back(std::regex_replace(line, elapsed, ""));
    return commands;
}
} // namespace

class EmulatorDeviceList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(emulator.Started()) << emulator.StartError();
        // Start-up reads the letters first, from the same rule as the addresses.
        std::string letters = rvk::aspi::CdromDriveLetters();
        std::snprintf(g_letters, sizeof g_letters, "%s", letters.c_str());
        g_count = int(letters.size());
        CScsiDevice::SetCdromLetters(g_letters, &g_count);
    }
    void TearDown() override { CScsiDevice::SetCdromLetters(nullptr, nullptr); }

    rvk::emulator::EmulatorProcess emulator;
};

TEST_F(EmulatorDeviceList, DemoBenchListsTheAnalyzerWithNameRevisionAndLetter) {
    EXPECT_EQ(std::string(g_letters), "DE");
    CScsiDeviceList list(true, 5, false);
    EXPECT_FALSE(list.m_bWrongManager);
    EXPECT_EQ(list.m_adapterCount, 1u);
    ASSERT_EQ(list.m_deviceCount, 2u);
    CScsiDevice* analyzer = list.GetDevice(0);
    EXPECT_EQ(analyzer->m_displayName, "VARNET RVK CD ANALYZER");
    EXPECT_FALSE(analyzer->m_revision.empty());
    EXPECT_EQ(analyzer->m_driveLetter, 'D');
    EXPECT_EQ(list.GetDevice(1)->m_driveLetter, 'E');
    EXPECT_NE(list.GetDevice(1)->m_displayName, "VARNET RVK CD ANALYZER");

    ScsiBaseDevice drive;
    ASSERT_EQ(drive.Attach(analyzer), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(drive.m_inquiry + 8), 24),
              "VARNET  RVK CD ANALYZER ");
    EXPECT_EQ(drive.TestUnitReady(), 0u);
    // An unknown command ends in ILLEGAL REQUEST with its sense kept.
    const uint8_t bogus[6] = {0xFE, 0, 0, 0, 0, 0};
    EXPECT_EQ(drive.ExecuteCdb(bogus, 6, nullptr, 0, 0, 1000), 0x50000u);
    EXPECT_EQ(drive.m_sense[12], 0x20);
}

TEST_F(EmulatorDeviceList, FaultsReachTheResultCodesThroughTheWholeLayer) {
    rvk::sync::Clock::Instance().SetScale(1); // the emulator runs at the real rate here
    CScsiDeviceList list(true, 5, false);
    ASSERT_GE(list.m_deviceCount, 1u);
    ScsiBaseDevice drive;
    ASSERT_EQ(drive.Attach(list.GetDevice(0)), 0u);

    // A unit attention once is retried away; a medium error is not.
    ASSERT_EQ(emulator.Ctl({"fault", "D", "unit-attention"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0u);
    ASSERT_EQ(emulator.Ctl({"fault", "D", "sense", "key=3", "asc=0x11", "ascq=0x05"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0x30000u);
    EXPECT_EQ(drive.m_sense[12], 0x11);
    // A transport failure is a driver error, kept apart from sense.
    ASSERT_EQ(emulator.Ctl({"fault", "D", "hastat", "0x09"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0x140000u);
    EXPECT_EQ(drive.m_aspiStatus, ASPI_HOST_ADAPTER_TIMEOUT);
    ASSERT_EQ(emulator.Ctl({"clear-faults", "D"}), "ok");
    // Completion without the event: found by the poll after the wait runs out.
    ASSERT_EQ(emulator.Ctl({"fault", "D", "no-event"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0u);
    ASSERT_EQ(emulator.Ctl({"clear-log", "D"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0u);
    EXPECT_NE(emulator.Ctl({"log", "D"}).find("cdb=000000000000 dir=none len=0"),
              std::string::npos);
}

TEST_F(EmulatorDeviceList, RequestThatNeverCompletesIsAbortedAndReportedAsDriverError) {
    rvk::sync::Clock::Instance().SetScale(5);
    CScsiDeviceList list(true, 5, false);
    ASSERT_GE(list.m_deviceCount, 1u);
    ScsiBaseDevice drive;
    ASSERT_EQ(drive.Attach(list.GetDevice(0)), 0u);
    ASSERT_EQ(emulator.Ctl({"fault", "D", "hang"}), "ok");
    EXPECT_EQ(drive.TestUnitReady(), 0x140000u);
    EXPECT_EQ(drive.m_aspiStatus, ASPI_ABORTED);
    EXPECT_EQ(drive.TestUnitReady(), 0u); // the drive answers again afterwards
    rvk::sync::Clock::Instance().SetScale(1);
}

// RVK_TRACE: a line for each command with its CDB, what came back and the result, also for one
// the device's runner refuses and that never reaches the drive.
TEST_F(EmulatorDeviceList, TheTraceShowsEachCommandWithItsAnswer) {
    rvk::test::TempFolder folder;
    rvk::trace::testing::TraceCapture trace(folder.Path() + "/trace");
    CScsiDeviceList list(true, 5, false);
    ASSERT_GE(list.m_deviceCount, 1u);
    ScsiBaseDevice drive;
    ASSERT_EQ(drive.Attach(list.GetDevice(0)), 0u);
    const uint8_t bogus[6] = {0xFE, 0, 0, 0, 0, 0};
    EXPECT_EQ(drive.ExecuteCdb(bogus, 6, nullptr, 0, 0, 1000), SCSI_ILLEGAL_REQUEST);
    ASSERT_EQ(emulator.Ctl({"disc", "D", "remove"}).rfind("error", 0), std::string::npos);
    EXPECT_EQ(drive.TestUnitReady(), SCSI_NOT_READY);
    drive.m_commandRunner = [](const std::function<ScsiResult()>&) { return SCSI_DRIVER_ERROR; };
    EXPECT_EQ(rvk::CdCommands::ReadCapacity(drive, nullptr, nullptr), SCSI_DRIVER_ERROR);
    drive.m_commandRunner = nullptr;

    EXPECT_EQ(TracedCommands(trace),
              (std::vector<std::string>{
                  "scsi 0:0:0 INQUIRY [12 00 00 00 60 00] in 96: timeout 1000 ms, aspi 0 srb 01 "
                  "ha 00 target 00 result 0000 (No Sense)",
                  "scsi 0:0:0 VENDOR FE [FE 00 00 00 00 00] none 0: timeout 1000 ms, aspi 1 srb 04 "
                  "ha 00 target 02 sense 05/20/00 result 50000 (Illegal Request)",
                  "scsi 0:0:0 TEST UNIT READY [00 00 00 00 00 00] none 0: timeout 1000 ms, aspi 1 "
                  "srb 04 ha 00 target 02 sense 02/3A/01 result 20000 (Not Ready)",
                  "scsi 0:0:0 READ CAPACITY [25 00 00 00 00 00 00 00 00 00] in 8: not sent "
                  "(refused) result 140000 (Driver Error)",
              }));
}

// The poll and a worker command their drives at the same time: every line stays whole.
TEST_F(EmulatorDeviceList, CommandsFromTwoThreadsGiveWholeTraceLines) {
    rvk::test::TempFolder folder;
    rvk::trace::testing::TraceCapture trace(folder.Path() + "/trace");
    CScsiDeviceList list(true, 5, false);
    ASSERT_EQ(list.m_deviceCount, 2u);
    ScsiBaseDevice first, second;
    ASSERT_EQ(first.Attach(list.GetDevice(0)), 0u);
    ASSERT_EQ(second.Attach(list.GetDevice(1)), 0u);
    constexpr int kCommands = 40;
    auto poll = [](ScsiBaseDevice* drive) {
        for (int i = 0; i < kCommands; ++i)
            drive->TestUnitReady();
    };
    std::thread a(poll, &first), b(poll, &second);
    a.join();
    b.join();

    std::map<std::string, int> seen;
    for (const std::string& line : TracedCommands(trace))
        ++seen[line];
    const std::string tur = " TEST UNIT READY [00 00 00 00 00 00] none 0: timeout 1000 ms, aspi 0 "
                            "srb 01 ha 00 target 00 result 0000 (No Sense)";
    EXPECT_EQ(seen[std::string("scsi 0:0:0") + tur], kCommands);
    EXPECT_EQ(seen[std::string("scsi 0:1:0") + tur], kCommands);
    EXPECT_EQ(seen.size(), 4u) << "two inquiries and the polls, nothing else";
}
