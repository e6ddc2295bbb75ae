// The DVD error-rate worker against the emulator's analyzer drive, by the commands it gave:
// ranges of every length end where they should and read nothing past their stop, QuickScan's
// skips and short remainders, the samples of both kinds, failed reads, a pulled disc, Stop, and
// a tick that comes late.
#include "DvdErrorWorker.h"
#include "AnalyzerWorkerFixture.h"
#include "DvdParity.h"
#include "ScsiResult.h"

#include <algorithm>
#include <thread>

namespace measure = rvk::measure;

namespace {

// PI bytes 10, PI failures 1, PO bytes 4, PO failures 2 in every ECC block.
const char* const kDvdDisc = "disc name=dvd medium=dvd-rom\n"
                             "track mode1 length=60000\n"
                             "parity 0 pi=10 pif=1 po=4 pof=2\n"
                             "parity 59999 pi=10 pif=1 po=4 pof=2\n";

struct Read {
    uint32_t lba, count;
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << r.lba << "+" << r.count;
}

class DvdErrorWorkerTest : public AnalyzerWorkerTest {
protected:
    // The block as the document's start leaves it, the drive in the kind's measure mode
    // (unless there is no disc to measure).
    void Prepare(uint32_t kind, uint32_t lba, uint32_t length, bool quickScan = false,
                 bool setMode = true) {
        block->Device = device.get();
        block->DataBuffer = device->m_pTransferBuffer;
        block->MeasureKind = kind;
        block->Lba = lba;
        block->Remaining = length;
        block->SectorsPerRead = std::min(measure::kDvdMaxSectorsPerRead, length);
        block->QuickScanOn = quickScan;
        block->SampleCount = lba / measure::kDvdPointSectors;
        if (setMode) ASSERT_EQ(device->SetMeasureMode(kind == measure::kRunSum1), SCSI_OK);
        Commands();
        // Thousands of commands: each keeps its whole timeout in real time on a busy machine.
        // The emulator's time still runs fast.
        rvk::sync::Clock::Instance().SetScale(1.0);
    }
    uint32_t Run() { return RunWorker(StartDvdErrorWorker); }
    std::vector<Read> Reads() {
        std::vector<Read> reads;
        for (const std::vector<uint8_t>& cdb : Commands())
            if (cdb[0] == 0x28) reads.push_back({Be32(cdb, 2), uint32_t(cdb[7] << 8 | cdb[8])});
        return reads;
    }
    // Reads of at most 16 sectors one after another from `from`, to `to` exactly.
    static void ExpectContiguous(const std::vector<Read>& reads, uint32_t from, uint32_t to) {
        uint32_t at = from;
        for (const Read& r : reads) {
            EXPECT_EQ(r.lba, at);
            EXPECT_LE(r.count, 16u);
            EXPECT_GT(r.count, 0u);
            at = r.lba + r.count;
        }
        EXPECT_EQ(at, to);
    }
};

TEST_F(DvdErrorWorkerTest, EveryLengthEndsAtItsStopWithItsLastSampleComplete) {
    StartAnalyzer(kDvdDisc);
    for (uint32_t length : {1u, 8u, 16u, 127u, 128u, 200u, 256u}) {
        SCOPED_TRACE(length);
        block = std::make_unique<TestThreadBlock>();
        Prepare(measure::kRunSum8, 1024, length);
        EXPECT_EQ(Run(), 0u);
        ExpectContiguous(Reads(), 1024, 1024 + length);
        const uint32_t samples = (length + 127) / 128;
        EXPECT_EQ(Batch(), samples);
        EXPECT_EQ(Samples(), 1024 / 256 + samples);
        EXPECT_EQ(block->Done, length);
        EXPECT_EQ(block->Remaining, 0u);
        // Sum8 sums the eight blocks of a whole sample.
        if (length >= 128) {
            EXPECT_EQ(Slot(0).Value[1], 80.0f);
            EXPECT_EQ(Slot(0).Value[4], 32.0f);
        }
        EXPECT_GT(Slot(int(samples) - 1).Value[1], 0.0f); // the short last sample counted too
    }
}

TEST_F(DvdErrorWorkerTest, Sum1KeepsEachSamplesWorstBlock) {
    StartAnalyzer(kDvdDisc);
    Prepare(measure::kRunSum1, 0, 256);
    EXPECT_EQ(Run(), 0u);
    for (int i = 0; i < 2; ++i) {
        const SampleRecord s = Slot(i);
        EXPECT_EQ(std::vector<float>(s.Value, s.Value + 7),
                  (std::vector<float>{10, 0, 1, 4, 0, 2, 0}));
    }
}

// QuickScan reads 256 sectors and skips 3840; a remainder shorter than one read after the
// skip is read as it is, and the run ends.
TEST_F(DvdErrorWorkerTest, QuickScanRemaindersEndAtTheStop) {
    StartAnalyzer(kDvdDisc);
    for (uint32_t r = 1; r <= 15; ++r) {
        SCOPED_TRACE(r);
        block = std::make_unique<TestThreadBlock>();
        Prepare(measure::kRunSum8, 0, 4096 + r, true);
        EXPECT_EQ(Run(), 0u);
        const std::vector<Read> reads = Reads();
        ASSERT_EQ(reads.size(), 17u);
        ExpectContiguous({reads.begin(), reads.end() - 1}, 0, 256);
        EXPECT_EQ(reads.back(), (Read{4096, r}));
        EXPECT_EQ(block->Done, 4096 + r);
        EXPECT_EQ(block->MeasuredSectors, 256u);
        EXPECT_EQ(Samples(), 2u + 30u + 1u);
        EXPECT_EQ(Batch(), 3u);
    }
    // A stop within the skip ends the run after its measured stretch.
    block = std::make_unique<TestThreadBlock>();
    Prepare(measure::kRunSum8, 0, 300, true);
    EXPECT_EQ(Run(), 0u);
    ExpectContiguous(Reads(), 0, 256);
    EXPECT_EQ(block->Done, 300u);
}

// A read that fails with MEDIUM ERROR adds two samples of UNCR 8 and the run goes on; one
// refused as ILLEGAL REQUEST counts as read, the last one too: the run ends complete.
TEST_F(DvdErrorWorkerTest, FailedReads) {
    StartAnalyzer(kDvdDisc);
    Ctl({"lba-fault", "D", "1040", "count=1"});
    Prepare(measure::kRunSum8, 1024, 256);
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(Batch(), 4u);
    EXPECT_EQ(Samples(), 1024 / 256 + 2u);
    EXPECT_EQ(Slot(0).Value[6], 8.0f);
    EXPECT_EQ(Slot(1).Value[6], 8.0f);
    EXPECT_EQ(Slot(1).Value[1], 0.0f);
    ExpectContiguous(Reads(), 1024, 1280);

    block = std::make_unique<TestThreadBlock>();
    Ctl({"lba-fault", "D", "1270", "key=5", "asc=0x21", "count=1"});
    Prepare(measure::kRunSum1, 1024, 256);
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(Batch(), 2u);

    // Any other failure ends the run with its result.
    block = std::make_unique<TestThreadBlock>();
    Ctl({"lba-fault", "D", "1100", "key=4", "asc=0x44", "count=1"});
    Prepare(measure::kRunSum8, 1024, 256);
    EXPECT_EQ(Run() >> 16, 4u);
    EXPECT_EQ(block->Abort.load(), 1u);
    EXPECT_EQ(Reads().back().lba, 1088u);
}

// A disc pulled from the drive: the worker stops asking after its bound and ends with the
// drive's answer; Stop ends the wait at once.
TEST_F(DvdErrorWorkerTest, APulledDiscEndsTheRun) {
    StartAnalyzer(kDvdDisc);
    Prepare(measure::kRunSum8, 0, 2048);
    Ctl({"disc", "D", "remove"});
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    clock.SetScale(10.0); // the bound passes in seconds
    const uint64_t before = clock.Milliseconds();
    EXPECT_EQ(Run() >> 16, 2u); // NOT READY
    EXPECT_GE(clock.Milliseconds() - before, kDvdReadyWaitMs);
    EXPECT_EQ(block->Abort.load(), 1u);
    EXPECT_TRUE(Reads().empty());

    block = std::make_unique<TestThreadBlock>();
    Prepare(measure::kRunSum8, 0, 2048, false, false);
    std::thread stop([&] {
        rvk::sync::SleepMs(1000);
        block->Abort = 1;
    });
    const uint64_t start = clock.Milliseconds();
    EXPECT_EQ(Run(), 1u);
    stop.join();
    EXPECT_LT(clock.Milliseconds() - start, kDvdReadyWaitMs);
}

// Stop during the reading: the run ends after the read in progress.
TEST_F(DvdErrorWorkerTest, StopEndsTheRun) {
    StartAnalyzer(kDvdDisc);
    Prepare(measure::kRunSum8, 0, 59904);
    std::thread stop([&] {
        while (Samples() < 4)
            rvk::sync::SleepMs(5);
        block->Abort = 1;
    });
    EXPECT_EQ(Run(), 1u);
    stop.join();
    EXPECT_LT(block->Done, 59904u);
    ExpectContiguous(Reads(), 0, block->Done);
}

// Without a tick the batch fills to 255 samples and the worker waits for room: no sample is
// lost to the 8-bit count's wrap.
TEST_F(DvdErrorWorkerTest, TheWorkerWaitsForTheTickAt255Samples) {
    StartAnalyzer(kDvdDisc);
    const uint32_t samples = 270;
    Prepare(measure::kRunSum8, 0, samples * 128);
    std::thread tick([&] {
        while (Batch() < 255)
            rvk::sync::SleepMs(5);
        // Long enough for several more samples to have been read.
        rvk::sync::SleepMs(1000);
        SampleRingGuard guard;
        EXPECT_EQ(block->BatchCount, 255);
        EXPECT_EQ(block->SampleCount, 255u);
        block->BatchCount = 0;
    });
    // Some 7000 commands: a busy machine may take minutes.
    const auto worker = StartDvdErrorWorker(block.get());
    ASSERT_TRUE(worker);
    EXPECT_TRUE(PumpUntil([&] { return !worker->IsRunning(); }, 600000));
    tick.join();
    EXPECT_EQ(worker->GetExitCode(), 0u);
    EXPECT_EQ(Samples(), samples);
    EXPECT_EQ(Batch(), samples - 255);
}

} // namespace
