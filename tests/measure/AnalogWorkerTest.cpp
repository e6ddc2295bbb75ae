// The analog test's read worker against the instrument emulator: the samples it counts on CD
// and DVD, with and without the USB module, failed reads, Stop, QuickScan on DVD, and the
// drive's own beta and jitter in the samples.
#include "AnalogWorkers.h"
#include "AnalyzerWorkerFixture.h"
#include "ScsiResult.h"
#include "usbxpress/SiUsbXp.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

const char* const kCdDisc = "disc name=analog\n"
                            "track audio length=4500\n";

// 20000 sectors; beta falls from 2 % to -3 % and jitter rises from 8 % to 12 % over its
// first 80 seconds (6000 sectors) of the profile's time.
const char* const kDvdDisc = "disc name=dvd medium=dvd-rom\n"
                             "track mode1 length=20000\n"
                             "analog 0 beta=2 jitter=8\n"
                             "analog 80 beta=-3 jitter=12\n";

// The drive's raw readings at a sector of kDvdDisc, as its documentation scales them.
int16_t RawBetaAt(uint32_t lba) {
    const double second = lba / 75.0;
    const double beta = 2 + (-3 - 2) * second / 80;
    return int16_t(std::lround(beta / 0.0852));
}
uint16_t RawJitterAt(uint32_t lba) {
    const double second = lba / 75.0;
    const double jitter = 8 + (12 - 8) * second / 80;
    return uint16_t(std::lround(1024 - jitter / 0.061614297));
}

struct Read {
    uint8_t opcode;
    uint32_t lba, count;
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << std::hex << "{" << int(r.opcode) << std::dec << " " << r.lba << "+" << r.count
              << "}";
}

class AnalogWorkerTest : public AnalyzerWorkerTest {
protected:
    void TearDown() override {
        if (module) SI_Close(module);
        AnalyzerWorkerTest::TearDown();
    }
    // The block as the analog test's start leaves it.
    void Prepare(bool dvd, uint32_t lba, uint32_t length) {
        block->Device = device.get();
        block->DataBuffer = device->m_pTransferBuffer;
        block->DvdMode = dvd ? 1 : 0;
        block->Lba = lba;
        block->Remaining = length;
        block->SectorsPerRead = dvd ? 16 : 25;
    }
    uint32_t RunAnalogWorker() { return RunWorker(StartAnalogReadWorker); }
    void OpenModule() {
        uint32_t count = 0;
        ASSERT_EQ(SI_GetNumDevices(&count), SI_SUCCESS); // the indices are of this enumeration
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(SI_Open(0, &module), SI_SUCCESS);
        block->ModuleHandleCopy = reinterpret_cast<intptr_t>(module);
    }
    // The reads since the last call, and how many times the drive's analog values were read.
    std::vector<Read> Reads(size_t* analogReads = nullptr, size_t* analogModeSets = nullptr) {
        std::vector<Read> reads;
        size_t values = 0, modes = 0;
        for (const std::vector<uint8_t>& cdb : Commands()) {
            if (cdb[0] == 0xD8) reads.push_back({0xD8, Be32(cdb, 2), Be32(cdb, 6)});
            if (cdb[0] == 0x28)
                reads.push_back({0x28, Be32(cdb, 2), uint32_t(cdb[7] << 8 | cdb[8])});
            if (cdb[0] == 0xEA && cdb[1] == 0x16 && cdb[2] == 0x10) ++values;
            if (cdb[0] == 0xEA && cdb[1] == 0x15 && cdb[2] == 0x10 && cdb[8] == 8) ++modes;
        }
        if (analogReads) *analogReads = values;
        if (analogModeSets) *analogModeSets = modes;
        return reads;
    }
    static std::vector<Read> Consecutive(uint8_t opcode, uint32_t per, uint32_t lba,
                                         uint32_t length) {
        std::vector<Read> reads;
        for (uint32_t at = lba; at < lba + length; at += per)
            reads.push_back({opcode, at, std::min(per, lba + length - at)});
        return reads;
    }

    SI_HANDLE module = nullptr;
};

class AnalogCdWorkerTest : public AnalogWorkerTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        StartAnalyzer(kCdDisc,
                      rvk::test::benches::Module('D', rvk::test::benches::kAnalyzerSerial));
    }
};

class AnalogDvdWorkerTest : public AnalogWorkerTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        StartAnalyzer(kDvdDisc,
                      rvk::test::benches::Module('D', rvk::test::benches::kAnalyzerSerial));
        ASSERT_EQ(device->SetAnalogMeasureMode(8), SCSI_OK); // as the test's start does
        Commands();
    }
};

} // namespace

TEST_F(AnalogCdWorkerTest, OneSamplePerSecondReadWithOrWithoutAModule) {
    for (bool withModule : {false, true}) {
        SCOPED_TRACE(withModule ? "module" : "no module");
        block = std::make_unique<TestThreadBlock>();
        Prepare(false, 150, 1000);
        if (withModule) OpenModule();
        block->SampleCount = 10;
        block->BatchCount = 55; // the batch restarts past 60, as the analyzer's records do
        EXPECT_EQ(RunAnalogWorker(), 0u);
        EXPECT_EQ(Reads(), Consecutive(0xD8, 25, 150, 1000));
        EXPECT_EQ(block->Done, 1000u);
        EXPECT_EQ(block->Remaining, 0u);
        EXPECT_EQ(block->Lba, 1150u);
        EXPECT_EQ(Samples(), 23u); // 13 whole seconds
        EXPECT_EQ(Batch(), 7);
        EXPECT_EQ(block->MeasuredSectors, 975u);
        EXPECT_EQ(block->Abort.load(), 0u);
        // The module's values come with its records, not through the ring.
        for (int i = 0; i < kSampleRingSize; ++i)
            for (float v : Slot(i).Value)
                ASSERT_EQ(v, 0) << "slot " << i;
    }
}

TEST_F(AnalogCdWorkerTest, AFailedReadDoesNotEndTheTest) {
    struct Case {
        const char* what;
        uint32_t faultLba;
        uint32_t exitCode;
    };
    const Case cases[] = {
        {"within the range", 400, 0},
        {"in the last read", 1140, SCSI_MEDIUM_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block = std::make_unique<TestThreadBlock>();
        Ctl({"lba-fault", "D", std::to_string(c.faultLba), "count=0"});
        Prepare(false, 150, 1000);
        EXPECT_EQ(RunAnalogWorker(), c.exitCode);
        EXPECT_EQ(Reads(), Consecutive(0xD8, 25, 150, 1000));
        EXPECT_EQ(block->Done, 1000u);
        EXPECT_EQ(Samples(), 13u);
        EXPECT_EQ(block->Abort.load(), 0u);
        Ctl({"clear-lba-faults", "D"});
    }
}

TEST_F(AnalogCdWorkerTest, StopEndsWithOne) {
    Ctl({"fault", "D", "delay", "40", "count=1000", "opcode=0xD8"});
    Prepare(false, 0, 4500);
    const size_t before = window.Count();
    std::shared_ptr<rvk::framework::WorkerThread> worker = StartAnalogReadWorker(block.get());
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Samples() >= 2; }));
    block->Abort = 1; // Stop, as the user-interface thread sets it
    ASSERT_TRUE(PumpUntil([&] { return worker->GetExitCode() != rvk::framework::STILL_ACTIVE; }));
    EXPECT_EQ(worker->GetExitCode(), 1u);
    EXPECT_LT(block->Done, 4500u);
    EXPECT_EQ(Samples(), block->Done / 75);
    ASSERT_TRUE(PumpUntil([&] { return window.Count() > before; }));
    EXPECT_EQ(window.All()[before].msg, WM_TEST_DONE);
    Ctl({"clear-faults", "D"});
}

TEST_F(AnalogDvdWorkerTest, SamplesCarryTheDrivesBetaAndJitterMean) {
    Prepare(true, 0, 2560 + 100); // ten samples and a part
    // The tick reads the batch meanwhile, under the lock (the sanitizer build sees a write
    // outside it).
    std::atomic<bool> stop{false};
    std::thread tick([&] {
        while (!stop) {
            float seen = 0;
            {
                SampleRingGuard guard;
                for (int i = 0; i <= block->BatchCount; ++i)
                    seen +=
                        block->Ring[i].Value[kChannelBeta] + block->Ring[i].Value[kChannelJitter];
            }
            EXPECT_TRUE(std::isfinite(seen));
            rvk::sync::SleepMs(1);
        }
    });
    EXPECT_EQ(RunAnalogWorker(), 0u);
    stop = true;
    tick.join();
    size_t analogReads = 0;
    EXPECT_EQ(Reads(&analogReads), Consecutive(0x28, 16, 0, 2660));
    EXPECT_EQ(analogReads, 20u); // every 128 sectors
    EXPECT_EQ(Samples(), 10u);
    EXPECT_EQ(Batch(), 10);
    EXPECT_EQ(block->MeasuredSectors, 2560u);
    EXPECT_EQ(block->Done, 2660u);
    // The drive reads its values at the last sector read.
    std::vector<uint32_t> jitters;
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const uint32_t done = 256 * uint32_t(k + 1);
        jitters.push_back(RawJitterAt(done - 128 - 1));
        jitters.push_back(RawJitterAt(done - 1));
        const size_t from = jitters.size() > 16 ? jitters.size() - 16 : 0;
        double sum = 0;
        for (size_t i = from; i < jitters.size(); ++i)
            sum += jitters[i];
        const SampleRecord s = Slot(k);
        EXPECT_FLOAT_EQ(s.Value[kChannelBeta], float(RawBetaAt(done - 1)) * 0.1f);
        EXPECT_FLOAT_EQ(s.Value[kChannelJitter], float(sum / double(jitters.size() - from)));
    }
    EXPECT_NE(Slot(0).Value[kChannelBeta], Slot(9).Value[kChannelBeta]); // the profile moved
}

TEST_F(AnalogDvdWorkerTest, WithAModuleTheBetaIsLeftToItsRecords) {
    OpenModule();
    Prepare(true, 0, 1024);
    EXPECT_EQ(RunAnalogWorker(), 0u);
    EXPECT_EQ(Samples(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Slot(k).Value[kChannelBeta], 0) << k;
        EXPECT_GT(Slot(k).Value[kChannelJitter], 0) << k;
    }
}

TEST_F(AnalogDvdWorkerTest, TheDrivesAnalogModeIsSetAgainWhenItsValuesAreNotValid) {
    ASSERT_EQ(device->EndMeasureMode(), SCSI_OK); // the drive left its analog mode
    Commands();
    Prepare(true, 0, 512);
    EXPECT_EQ(RunAnalogWorker(), 0u);
    size_t analogReads = 0, modeSets = 0;
    Reads(&analogReads, &modeSets);
    EXPECT_EQ(analogReads, 4u);
    EXPECT_EQ(modeSets, 1u); // after the first reading only
    // The first reading gave nothing; the means are of the valid ones.
    EXPECT_FLOAT_EQ(Slot(0).Value[kChannelJitter], float(RawJitterAt(255)));
    EXPECT_FLOAT_EQ(Slot(1).Value[kChannelJitter],
                    float((RawJitterAt(255) + RawJitterAt(383) + RawJitterAt(511)) / 3.0));
}

TEST_F(AnalogDvdWorkerTest, ACopyProtectedDiscGivesNoDriveValues) {
    block->CopyProtection = 1;
    Prepare(true, 0, 768);
    EXPECT_EQ(RunAnalogWorker(), 0u);
    size_t analogReads = 0;
    Reads(&analogReads);
    EXPECT_EQ(analogReads, 0u);
    EXPECT_EQ(Samples(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Slot(k).Value[kChannelBeta], 0) << k;
        EXPECT_EQ(Slot(k).Value[kChannelJitter], 0) << k;
    }
}

TEST_F(AnalogDvdWorkerTest, QuickScanReadsOneSampleAndSkipsFifteen) {
    block->QuickScanOn = 1;
    Prepare(true, 0, 5120);
    block->SampleCount = 3;
    EXPECT_EQ(RunAnalogWorker(), 0u);
    std::vector<Read> expected = Consecutive(0x28, 16, 0, 256);
    for (const Read& r : Consecutive(0x28, 16, 4096, 256))
        expected.push_back(r);
    EXPECT_EQ(Reads(), expected);
    // The first sample stands for sixteen; the range ends within the second one's skip.
    EXPECT_EQ(Samples(), 3u + 16 + 1);
    EXPECT_EQ(Batch(), 2);
    EXPECT_EQ(block->MeasuredSectors, 512u);
    EXPECT_EQ(block->Remaining, 0u);
    EXPECT_FLOAT_EQ(Slot(1).Value[kChannelBeta], float(RawBetaAt(4096 + 255)) * 0.1f);
}
