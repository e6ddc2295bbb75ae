// The module samples its analyzer drive during a test: the drive reads through the emulator's
// manager library, the module is asked through its library, both loaded as the program loads
// them, and the records decode back to the disc's analog profile where the drive last read.
#include "Benches.h"
#include "EmulatorProcess.h"
#include "ManagerFixture.h"
#include "ModuleRecordDecoding.h"
#include "TempFolder.h"
#include "XpressApi.h"
#include "sync/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

using test::RecordsOf;

// Loads the library on the first call and keeps it for all the tests in this process.
const XpressApi& Api() {
    static XpressApi api(RVK_EMULATOR_SIUSBXP);
    return api;
}

// Two points 100 seconds apart; the profile is linear between them.
const AnalogSample kAtSecond0{50, 0.2, 0.5, 1, 6, 2, 3};
const AnalogSample kAtSecond100{80, 0.35, 0.8, -2, 9, 8, 12};

AnalogSample ProfileAt(int32_t lba) {
    double t = double(lba) / 75 / 100;
    auto at = [t](double a, double b) { return a + t * (b - a); };
    const AnalogSample &a = kAtSecond0, &b = kAtSecond100;
    return {at(a.reflectivity, b.reflectivity),
            at(a.i3, b.i3),
            at(a.i11, b.i11),
            at(a.beta, b.beta),
            at(a.jitter, b.jitter),
            at(a.focusError, b.focusError),
            at(a.trackingError, b.trackingError)};
}

std::string AnalogLine(int second, const AnalogSample& a) {
    return "analog " + std::to_string(second) + " reflectivity=" + std::to_string(a.reflectivity) +
           " i3=" + std::to_string(a.i3) + " i11=" + std::to_string(a.i11) +
           " beta=" + std::to_string(a.beta) + " jitter=" + std::to_string(a.jitter) +
           " focus=" + std::to_string(a.focusError) +
           " tracking=" + std::to_string(a.trackingError) + "\n";
}

// Runs an emulator process with a CD in drive D and a DVD in drive E, each with its own module,
// the second of a version that sends five words. Targets and module indexes run in the same order,
// so a target number also picks its module from m_modules.
class ModuleSampling : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string profile = AnalogLine(0, kAtSecond0) + AnalogLine(100, kAtSecond100);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the emulator starts and loads it.
        std::ofstream(m_folder.File("cd.disc"))
            << "disc medium=cd-rom\ntrack mode1 length=30:00:00\n"
            << profile;
        std::ofstream(m_folder.File("dvd.disc"))
            << "disc medium=dvd-rom\ntrack mode1 length=100000\n"
            << profile;
        m_emulator = std::make_unique<EmulatorProcess>(
            benches::kAdapter +
            benches::Analyzer("0:0", "letter=D disc=" + m_folder.File("cd.disc")) +
            benches::Analyzer("0:1", "letter=E disc=" + m_folder.File("dvd.disc")) +
            benches::Module('D', "A12345-0001") + benches::Module('E', "B12345", "version=1.05"));
        ASSERT_TRUE(m_emulator->Started()) << m_emulator->StartError();
        uint32_t count = 0;
        ASSERT_EQ(Api().getNumDevices(&count), SI_SUCCESS);
        ASSERT_EQ(count, 2u);
        Api().setTimeouts(30000, 10000);
        for (uint32_t i = 0; i < 2; ++i)
            ASSERT_EQ(Api().open(i, &m_modules[i]), SI_SUCCESS);
        // A disc that was just inserted answers NOT READY for a while.
        for (uint8_t target : {0, 1})
            for (int i = 0; i < 100 && Read(target, 0, 1) != SS_COMP; ++i)
                sync::SleepMs(50);
    }
    // This runs even when SetUp stopped early, so a handle may still be null.
    void TearDown() override {
        for (SI_HANDLE h : m_modules)
            if (h) Api().close(h);
    }

    // Sends a READ(10) and gives back the request status; the data is dropped. What counts is the
    // side effect: the drive's position is then the last sector read, lba + count - 1.
    uint8_t Read(uint8_t target, int32_t lba, uint16_t count) {
        std::vector<uint8_t> buffer(size_t(count) * 2048);
        ExecRequest read(target,
                         {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8),
                          uint8_t(lba), 0, uint8_t(count >> 8), uint8_t(count), 0},
                         buffer.data(), uint32_t(buffer.size()));
        return read.Run();
    }
    // A failed ASSERT here only leaves this function; the calling test goes on.
    void Send(SI_HANDLE module, const char* requests) {
        uint32_t n = 0;
        ASSERT_EQ(Api().write(module, requests, uint32_t(strlen(requests)), &n), SI_SUCCESS);
    }
    // What has come after a while.
    std::vector<uint8_t> Waiting(SI_HANDLE module) {
        sync::SleepMs(100);
        uint32_t n = 0, status = 0;
        EXPECT_EQ(Api().checkRXQueue(module, &n, &status), SI_SUCCESS);
        std::vector<uint8_t> bytes(n);
        // Reading 0 bytes is an error to the library, so an empty queue is not read.
        if (n) EXPECT_EQ(Api().read(module, bytes.data(), n, &n), SI_SUCCESS);
        return bytes;
    }

    // Declared before the emulator and so destroyed after it, which keeps the disc files' folder
    // in place while the emulator runs.
    rvk::test::TempFolder m_folder{"rvk-module"};
    std::unique_ptr<EmulatorProcess> m_emulator;
    SI_HANDLE m_modules[2] = {};
};

TEST_F(ModuleSampling, RecordsFollowTheProfileWhereTheDriveLastRead) {
    struct Case {
        uint8_t target;
        bool dvd;
        size_t words;
    } cases[] = {{0, false, 7}, {1, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.target));
        SI_HANDLE module = m_modules[c.target];
        ASSERT_EQ(Api().flushBuffers(module, 1, 1), SI_SUCCESS);
        Send(module, "S");
        // Without this reset the sample above would come out as a third record, ahead of the two
        // expected.
        Send(module, "I"); // drops the sample before it
        ASSERT_EQ(Read(c.target, 3000, 75), SS_COMP);
        Send(module, "S");
        ASSERT_EQ(Read(c.target, 6000, 16), SS_COMP);
        Send(module, "S");
        Send(module, "G");
        auto records = RecordsOf(Waiting(module), c.words);
        ASSERT_EQ(records.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            // The last sectors of the two reads: 3000 + 75 - 1 and 6000 + 16 - 1. Reflectivity
            // rises by 0.004 per sector, so a sample taken at sector 3000 would be about 0.3 too
            // low, well beyond the tolerance of about 0.054.
            const int32_t head = k == 0 ? 3074 : 6015;
            SCOPED_TRACE(head);
            test::ExpectDecodesTo(records[k], ProfileAt(head), c.dvd);
        }
    }
    // Without a disc the module has no signal: a record of zeros.
    EXPECT_EQ(m_emulator->Ctl({"disc", "D", "remove"}).rfind("error", 0), std::string::npos);
    Send(m_modules[0], "SG");
    // The reply is not empty: the one latched sample still makes a full record of seven words, all
    // 0.
    EXPECT_EQ(Waiting(m_modules[0]), std::vector<uint8_t>(14, 0));
}

TEST_F(ModuleSampling, FaultsThroughTheControlInterface) {
    // One 'S' latches one record of 14 bytes, so burst=40 gives that record and 40 copies, 574
    // bytes. The silent case comes last because it stays on until it is switched off below.
    struct Case {
        const char* fault;
        size_t bytes; // of a 'G' after one 'S'; 0: silent, also to 'V'
    } cases[] = {{"partial=5", 5}, {"burst=40", 41 * 14}, {"silent=yes", 0}};
    SI_HANDLE module = m_modules[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(m_emulator->Ctl({"module", "fault", "D", c.fault}), "ok");
        Send(module, "SG");
        EXPECT_EQ(Waiting(module).size(), c.bytes);
        Send(module, "SG");
        EXPECT_EQ(Waiting(module).size(), c.bytes ? 14u : 0u) << "the fault of one reply is used";
    }
    // The two faults that were used up read as unset again, and only silent is left.
    EXPECT_NE(m_emulator->Ctl({"module", "list"}).find(" silent=yes partial=none burst=0 "),
              std::string::npos);
    EXPECT_EQ(m_emulator->Ctl({"module", "fault", "D", "silent=no"}), "ok");
    // 'V' needs nothing latched, so five bytes show that the module answers again.
    Send(module, "V");
    EXPECT_EQ(Waiting(module).size(), 5u);
    // A value that is no number, one above the limit, one that is neither yes nor no, and a key
    // that is a module setting but not a fault.
    for (const char* bad : {"partial=x", "burst=5000", "silent=maybe", "serial=A12345"})
        EXPECT_EQ(m_emulator->Ctl({"module", "fault", "D", bad}).rfind("error", 0), 0u) << bad;
}

} // namespace
} // namespace rvk::emulator
