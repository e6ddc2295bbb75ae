// The error-rate test's read worker and serial receiver against the instrument emulator: the
// read forms and what each pass reads, QuickScan, the failed reads, the signature fed and
// closed, Stop, and the analyzer's records arriving in the ring.
#include "AnalyzerWorkerFixture.h"
#include "CircWorkers.h"
#include "DiscCodes.h"
#include "ScsiResult.h"
#include "TestSignature.h"
#include "TestWorkers.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A data track then an audio track; second s of the disc carries E11 s, E21 2s, ... E32 6s.
const char* const kDisc = "disc name=circ\n"
                          "track mode1 length=1500\n"
                          "track audio length=1500\n"
                          "errors 0 e11=0 e21=0 e31=0 e12=0 e22=0 e32=0\n"
                          "errors 100 e11=100 e21=200 e31=300 e12=400 e22=500 e32=600\n";

// Records what it is given; its close answers as the signature engine would.
class FakeSignature : public rvk::measure::TestSignature {
public:
    struct Close {
        bool aborted, quickScan;
        bool operator==(const Close&) const = default;
    };
    void HashTestSectors(const uint8_t* data, uint32_t sectors) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_data = data;
        m_words.push_back(sectors * 588);
        if (onHash) onHash(m_words.size());
    }
    uint32_t CloseTestDigest(bool aborted, bool quickScan) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closes.push_back({aborted, quickScan});
        return quickScan ? 0 : aborted ? 4 : 2;
    }
    std::vector<uint32_t> Words() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_words;
    }
    std::vector<Close> Closes() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closes;
    }
    const uint8_t* Data() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_data;
    }
    // Called on the worker with the number of reads hashed so far.
    std::function<void(size_t)> onHash;

private:
    mutable std::mutex m_lock;
    const uint8_t* m_data = nullptr;
    std::vector<uint32_t> m_words;
    std::vector<Close> m_closes;
};

// One read command from the emulator's log.
struct Read {
    uint8_t opcode;
    uint32_t lba, count;
    uint8_t form; // byte 10 of D8: 0 CD-DA, 3 sub-code only
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << std::hex << "{" << int(r.opcode) << std::dec << " " << r.lba << "+" << r.count
              << " form " << int(r.form) << "}";
}

class CircWorkerTest : public AnalyzerWorkerTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        StartAnalyzer(kDisc);
    }
    void TearDown() override {
        EXPECT_TRUE(StopSerialReceiver(5000));
        if (device && device->m_hSerialPort != rvk::serial::kInvalidPort)
            rvk::serial::ClosePort(device->m_hSerialPort);
        AnalyzerWorkerTest::TearDown();
    }

    // The block as the document prepares it for a pass from lba over length sectors.
    void Prepare(uint8_t kind, uint32_t lba, uint32_t length) {
        block->Device = device.get();
        block->DataBuffer = device->m_pTransferBuffer;
        block->DiscKindCopy = kind;
        block->Lba = lba;
        block->Remaining = length;
        block->SectorsPerRead = std::min<uint32_t>(length, 25);
    }
    // Runs the read worker to its end and gives its exit code; the test-done message came.
    uint32_t RunReadWorker() { return RunWorker(StartCircReadWorker); }
    // The reads the drive was given since the last call.
    std::vector<Read> Reads() {
        std::vector<Read> reads;
        for (const std::vector<uint8_t>& cdb : Commands()) {
            const uint8_t op = cdb[0];
            if (op != 0xA8 && op != 0xD8) continue;
            reads.push_back({op, Be32(cdb, 2), Be32(cdb, 6), op == 0xD8 ? cdb[10] : uint8_t(0)});
        }
        return reads;
    }
    // The reads of a pass over consecutive sectors, 25 at a time, in one form.
    static std::vector<Read> Consecutive(uint8_t opcode, uint8_t form, uint32_t lba,
                                         uint32_t length) {
        std::vector<Read> reads;
        for (uint32_t at = lba; at < lba + length; at += 25)
            reads.push_back({opcode, at, std::min<uint32_t>(25, lba + length - at), form});
        return reads;
    }
    // Opens the analyzer's port as the main frame does.
    void OpenAnalyzerPort() {
        rvk::serial::PortHandle port = rvk::serial::OpenPort("COM1");
        ASSERT_NE(port, rvk::serial::kInvalidPort) << rvk::serial::GetLastPortError();
        rvk::serial::LineSettings line;
        line.baudRate = 38400;
        line.dataBits = 8;
        line.parity = rvk::serial::Parity::Mark;
        line.stopBits = rvk::serial::StopBits::One;
        ASSERT_TRUE(rvk::serial::SetLineSettings(port, line));
        rvk::serial::Timeouts timeouts;
        timeouts.WriteTotalTimeoutMultiplier = 10;
        timeouts.WriteTotalTimeoutConstant = 100;
        ASSERT_TRUE(rvk::serial::SetTimeouts(port, timeouts));
        device->m_hSerialPort = port;
    }
};

// The 250 ms poll of the running test, which keeps the analyzer's stream on.
class Poller {
public:
    explicit Poller(CRVKDevice& device)
        : m_thread([this, &device] {
              while (!m_stop) {
                  device.SendSerialCommand(kAnalyzerPoll);
                  rvk::sync::SleepMs(250);
              }
          }) {}
    ~Poller() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST_F(CircWorkerTest, ReadFormFollowsTheDiscKindAndThePass) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t sessionPass, validate, audioStart;
        std::vector<Read> reads;
    };
    const std::vector<Read> audioStartReads = [] {
        std::vector<Read> r = Consecutive(0xA8, 0, 1400, 100);
        for (const Read& a : Consecutive(0xD8, 3, 1500, 100))
            r.push_back(a);
        return r;
    }();
    const Case cases[] = {
        {"audio: sub-code only", kDiscKindAudio, 0, 0, 0, Consecutive(0xD8, 3, 1400, 200)},
        {"audio, validating: CD-DA", kDiscKindAudio, 0, 1, 0, Consecutive(0xD8, 0, 1400, 200)},
        {"CD Enhanced, first pass", kDiscKindCdEnhanced, 0, 0, 0, Consecutive(0xD8, 3, 1400, 200)},
        {"CD Enhanced, later pass", kDiscKindCdEnhanced, 1, 0, 0, Consecutive(0xA8, 0, 1400, 200)},
        {"data", kDiscKindData, 0, 0, 0, Consecutive(0xA8, 0, 1400, 200)},
        {"mixed mode: audio from its start on", kDiscKindMixedMode, 0, 0, 1500, audioStartReads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block = std::make_unique<TestThreadBlock>();
        Prepare(c.kind, 1400, 200);
        block->SessionPass = c.sessionPass;
        block->ValidateSignature = c.validate;
        device->m_mixedAudioStart = c.audioStart;
        EXPECT_EQ(RunReadWorker(), 0u);
        EXPECT_EQ(Reads(), c.reads);
        EXPECT_EQ(block->Done, 200u);
        EXPECT_EQ(block->Remaining, 0u);
        EXPECT_EQ(block->Lba, 1600u);
        EXPECT_EQ(block->Abort.load(), 0u);
    }
}

TEST_F(CircWorkerTest, QuickScanReadsOneSecondAndSkipsFour) {
    FakeSignature signature;
    Prepare(kDiscKindData, 0, 1000);
    block->QuickScanOn = 1;
    block->ValidateSignature = 1;
    block->Signature = &signature;
    block->SampleCount = 10;
    EXPECT_EQ(RunReadWorker(), 0u);
    // 75 read, 300 skipped, 75 read, 300 skipped, 75 read and the last 175 skipped.
    std::vector<Read> expected;
    for (uint32_t second : {0u, 375u, 750u})
        for (const Read& r : Consecutive(0xA8, 0, second, 75))
            expected.push_back(r);
    EXPECT_EQ(Reads(), expected);
    EXPECT_EQ(block->MeasuredSectors, 225u);
    EXPECT_EQ(block->Done, 1000u);
    EXPECT_EQ(block->Remaining, 0u);
    EXPECT_EQ(Samples(), 18u); // two skips of more than 300 left: four seconds each
    // QuickScan hashes nothing; the digest is closed as a quick scan's.
    EXPECT_TRUE(signature.Words().empty());
    EXPECT_EQ(signature.Closes(), (std::vector<FakeSignature::Close>{{false, true}}));
}

TEST_F(CircWorkerTest, SignatureIsFedEveryReadAndClosedAtTheEndOfTheDisc) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t sessionPass;
        bool closed;
    };
    const Case cases[] = {
        {"single session", kDiscKindAudio, 0, true},
        {"first of several sessions: the digest goes on", kDiscKindMultiSession, 0, false},
        {"CD Enhanced, first pass", kDiscKindCdEnhanced, 0, false},
        {"data sessions, first pass", kDiscKindDataSessions, 0, false},
        {"audio sessions, first pass", kDiscKindAudioSessions, 0, false},
        {"later pass", kDiscKindMultiSession, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSignature signature;
        block = std::make_unique<TestThreadBlock>();
        Prepare(c.kind, 1500, 110);
        block->ValidateSignature = 1;
        block->SessionPass = c.sessionPass;
        block->Signature = &signature;
        EXPECT_EQ(RunReadWorker(), 0u);
        EXPECT_EQ(signature.Words(), (std::vector<uint32_t>{14700, 14700, 14700, 14700, 5880}));
        EXPECT_EQ(signature.Data(), device->m_pTransferBuffer);
        if (c.closed) {
            EXPECT_EQ(signature.Closes(), (std::vector<FakeSignature::Close>{{false, false}}));
            EXPECT_EQ(block->VerifyResult, 2u);
        } else {
            EXPECT_TRUE(signature.Closes().empty());
            EXPECT_EQ(block->VerifyResult, 0u);
        }
    }
    Reads();
}

TEST_F(CircWorkerTest, MediumErrorRecordsAnUnreadSecondAndTheReadGoesOn) {
    Ctl({"lba-fault", "D", "100", "count=1"});
    Prepare(kDiscKindData, 0, 300);
    SampleRecord waiting;
    waiting.Value[kChannelE32] = 3;
    block->Ring[0] = waiting; // a sample the tick has not taken yet
    for (float& v : block->Ring[2].Value)
        v = 99; // left over from an earlier batch
    block->BatchCount = 2;
    block->SampleCount = 40;
    EXPECT_EQ(RunReadWorker(), 0u);
    EXPECT_EQ(Reads(), Consecutive(0xA8, 0, 0, 300));
    EXPECT_EQ(block->Done, 300u);
    EXPECT_EQ(block->Abort.load(), 0u);
    // A whole sample at the batch's next slot: every frame of the second uncorrectable.
    SampleRecord unread;
    unread.Value[kChannelE32] = 7350;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        EXPECT_EQ(Slot(2).Value[channel], unread.Value[channel]) << "channel " << channel;
        EXPECT_EQ(Slot(0).Value[channel], waiting.Value[channel]) << "channel " << channel;
    }
    EXPECT_EQ(Batch(), 3);
    EXPECT_EQ(Samples(), 40u); // the analyzer's record for the second still counts it
}

TEST_F(CircWorkerTest, OtherReadErrorsEndThePass) {
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<std::string> fault;
        uint32_t exitCode, done, abort;
        uint8_t batch;
        std::vector<FakeSignature::Close> closes;
    };
    const Case cases[] = {
        {"illegal request",
         kDiscKindData,
         {"lba-fault", "D", "100", "key=5", "asc=0x21", "count=1"},
         SCSI_ILLEGAL_REQUEST,
         100,
         1,
         1,
         {{true, false}}},
        {"hardware error",
         kDiscKindData,
         {"fault", "D", "sense", "key=4", "asc=0x44", "opcode=0xA8"},
         SCSI_HARDWARE_ERROR,
         0,
         1,
         1,
         {{true, false}}},
        {"mixed mode: ignored",
         kDiscKindMixedMode,
         {"lba-fault", "D", "100", "key=5", "asc=0x21", "count=1"},
         0,
         300,
         0,
         0,
         {{false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSignature signature;
        block = std::make_unique<TestThreadBlock>();
        Prepare(c.kind, 0, 300);
        block->ValidateSignature = 1;
        block->Signature = &signature;
        device->m_mixedAudioStart = 1500;
        Ctl(c.fault);
        EXPECT_EQ(RunReadWorker(), c.exitCode);
        EXPECT_EQ(block->Done, c.done);
        EXPECT_EQ(block->Abort.load(), c.abort);
        EXPECT_EQ(Batch(), c.batch);
        EXPECT_EQ(signature.Closes(), c.closes);
        EXPECT_EQ(block->VerifyResult, c.abort ? 4u : 2u);
        Ctl({"clear-faults", "D"});
        Ctl({"clear-lba-faults", "D"});
    }
    Reads();
}

TEST_F(CircWorkerTest, StopDuringTheReadEndsWithOneAndLeavesAbortSet) {
    FakeSignature signature;
    Prepare(kDiscKindAudio, 0, 1500);
    block->ValidateSignature = 1;
    block->Signature = &signature;
    signature.onHash = [this](size_t reads) {
        if (reads == 3) block->Abort = 1; // Stop, as the user-interface thread sets it
    };
    EXPECT_EQ(RunReadWorker(), 1u);
    EXPECT_EQ(block->Done, 75u);
    EXPECT_EQ(block->Abort.load(), 1u);
    EXPECT_EQ(signature.Closes(), (std::vector<FakeSignature::Close>{{true, false}}));
    EXPECT_EQ(block->VerifyResult, 4u);
    Reads();
}

TEST_F(CircWorkerTest, ReceiverPutsTheAnalyzersRecordsInTheRingWhileTheDriveReads) {
    OpenAnalyzerPort();
    ASSERT_EQ(device->SendSerialCommand(kAnalyzerStartStream), 0); // as the test's start does
    Poller poller(*device);
    Prepare(kDiscKindData, 0, 1500);
    block->SampleCount = 5;
    ASSERT_TRUE(StartSerialReceiver(block.get()));
    const auto receiver = SerialReceiverThread();
    ASSERT_TRUE(StartSerialReceiver(block.get())); // one receiver a test
    EXPECT_EQ(SerialReceiverThread(), receiver);
    rvk::sync::SleepMs(1000); // its own start byte and purge come first
    EXPECT_EQ(RunReadWorker(), 0u);
    // One record per 75 sectors: second k of the disc.
    ASSERT_TRUE(PumpUntil([&] { return Samples() == 25; })) << Samples();
    EXPECT_EQ(Batch(), 20);
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const SampleRecord s = Slot(k);
        EXPECT_EQ(s.Value[kChannelE11], k);
        EXPECT_EQ(s.Value[kChannelE21], 2 * k);
        EXPECT_EQ(s.Value[kChannelE31], 3 * k);
        EXPECT_EQ(s.Value[kChannelE12], 4 * k);
        EXPECT_EQ(s.Value[kChannelE22], 5 * k);
        EXPECT_EQ(s.Value[kChannelE32], 6 * k);
        EXPECT_EQ(s.Value[kChannelBler], 6 * k);
    }
    // The end of the test sets Abort; the receiver goes on until it is stopped itself and
    // leaves Abort to the end-of-test sequence.
    block->Abort = 1;
    rvk::sync::SleepMs(1500);
    EXPECT_TRUE(SerialReceiverRunning());
    EXPECT_TRUE(StopSerialReceiver(3000));
    EXPECT_FALSE(SerialReceiverRunning());
    EXPECT_EQ(receiver->GetExitCode(), 0u);
    EXPECT_EQ(block->Abort.load(), 1u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CircWorkerTest, ReceiverGivesUpWhenThePortIsGone) {
    OpenAnalyzerPort();
    Prepare(kDiscKindData, 0, 0);
    ASSERT_TRUE(StartSerialReceiver(block.get()));
    const auto receiver = SerialReceiverThread();
    rvk::sync::SleepMs(500);
    // The pending read ends, and every read after it fails.
    ASSERT_TRUE(rvk::serial::ClosePort(device->m_hSerialPort));
    EXPECT_TRUE(PumpUntil([&] { return !SerialReceiverRunning(); }));
    EXPECT_EQ(receiver->GetExitCode(), 1u);
    size_t readErrors = 0;
    for (const std::string& text : boxes.Texts())
        readErrors += text == "ReadFile Error";
    EXPECT_GE(readErrors, 1u);
    EXPECT_LE(readErrors, kMaxSerialReadFailures);
}

TEST_F(CircWorkerTest, ClosingTheProgramStopsTheReceiver) {
    OpenAnalyzerPort();
    Prepare(kDiscKindData, 0, 0);
    ASSERT_TRUE(StartSerialReceiver(block.get()));
    const auto receiver = SerialReceiverThread();
    EXPECT_TRUE(StopTestWorkers(3000)); // what closing the program does
    EXPECT_FALSE(SerialReceiverRunning());
    EXPECT_EQ(receiver->GetExitCode(), 0u);
    g_testThreadBlock.Abort = 0; // closing sets it for the whole process
}
