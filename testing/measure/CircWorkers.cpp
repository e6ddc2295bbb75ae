#include "CircWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "CRVKDevice.h"
#include "DiscCodes.h"
#include "Messages.h"
#include "ScsiResult.h"
#include "TestSignature.h"
#include "TestWorkers.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "serial/Serial.h"
#include "sync/Event.h"

namespace serial = rvk::serial;
using rvk::framework::WorkerThread;

namespace {

constexpr uint32_t kSectorsPerSecond = 75;
constexpr uint32_t kMaxSectorsPerRead = 25;
// QuickScan measures one second and skips the next four.
constexpr uint32_t kQuickScanSkip = 300;
constexpr uint32_t kQuickScanSkippedSamples = 4;
// Every communication error but the receive-parity bit.
constexpr uint32_t kRxErrorBits = 0x9F1B;
// The receiver's wait for a record before it looks at the line's error state.
constexpr uint32_t kRecordWaitMs = 1000;
// It waits in slices so that a stop does not wait out a whole record wait.
constexpr uint32_t kWaitSliceMs = 100;

// Writes a sample into the batch's next slot; the batch restarts once it would hold more
// than kMaxBatchCount samples. The caller holds SampleRingLock.
void AppendSample(const SampleRecord& sample, SampleRecord* ring, uint8_t* batchCount) {
    ring[*batchCount] = sample;
    AdvanceBatchCount(batchCount);
}

uint16_t Be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// A second the drive could not read: every frame of it uncorrectable. The analyzer's own
// record for that second still arrives.
void RecordUnreadSecond(TestThreadBlock* block) {
    SampleRecord sample;
    sample.Value[kChannelE32] = kUnreadSecondE32;
    SampleRingGuard guard;
    AppendSample(sample, block->Ring, &block->BatchCount);
}

bool IsAudioFirstPass(const TestThreadBlock& block) {
    return (block.DiscKindCopy == kDiscKindAudio || block.DiscKindCopy == kDiscKindCdEnhanced) &&
           block.SessionPass == 0;
}

// Multi-session kinds whose digest goes on over the next session's pass.
bool DigestContinuesNextPass(const TestThreadBlock& block) {
    return block.SessionPass == 0 && TestsSessionByPass(block.DiscKindCopy);
}

// A validating test needs the samples themselves (CD-DA); otherwise the sub-code alone makes
// the drive read the sectors.
ScsiResult AudioRead(CRVKDevice& device, const TestThreadBlock& block) {
    if (block.ValidateSignature) return device.ReadCdda(block.Lba, block.SectorsPerRead, false);
    return device.ReadSubcode(block.Lba, block.SectorsPerRead);
}

void QuickScanSkip(TestThreadBlock* block) {
    if (block->Done % kSectorsPerSecond != 0) return;
    block->MeasuredSectors += kSectorsPerSecond;
    block->Done += std::min(block->Remaining, kQuickScanSkip);
    if (block->Remaining > kQuickScanSkip) {
        block->Remaining -= kQuickScanSkip;
        SampleRingGuard guard;
        block->SampleCount += kQuickScanSkippedSamples;
    } else {
        block->Remaining = 0;
    }
    block->Lba += kQuickScanSkip;
}

// The receiver: its worker, and its stop flag apart from the test's Abort, which a later
// pass clears at its start.
std::mutex g_receiverLock;
std::shared_ptr<WorkerThread> g_receiver;
std::atomic<WorkerThread*> g_receiverWorker{nullptr};
std::atomic<bool> g_receiverStop{false};

bool ReceiverStopRequested() {
    if (g_receiverStop.load()) return true;
    WorkerThread* worker = g_receiverWorker.load();
    return worker && worker->StopRequested();
}

void Decode(TestThreadBlock* block, const uint8_t* record) {
    SampleRingGuard guard;
    ++block->PassRecords;
    ParseSerialRecord(record, block->Ring, &block->BatchCount, &block->SampleCount);
}

} // namespace

void ParseSerialRecord(const uint8_t record[14], SampleRecord* ring, uint8_t* batchCount,
                       uint32_t* sampleCount) {
    SampleRecord sample;
    for (int channel = kChannelE11; channel <= kChannelE32; ++channel)
        sample.Value[channel] = float(Be16(record + 2 * channel));
    sample.Value[kChannelBler] =
        sample.Value[kChannelE31] + sample.Value[kChannelE21] + sample.Value[kChannelE11];
    AppendSample(sample, ring, batchCount);
    *sampleCount += 1;
}

uint32_t CircReadThreadProc(TestThreadBlock* block) {
    CRVKDevice& device = *block->Device;
    const bool mixedMode = block->DiscKindCopy == kDiscKindMixedMode;
    const bool hashing = block->Signature && block->ValidateSignature && !block->QuickScanOn;
    const uint8_t* data = block->DataBuffer ? block->DataBuffer : device.m_pTransferBuffer;
    block->VerifyResult = 0;
    ScsiResult last = SCSI_OK;
    while (block->Remaining != 0 && block->Abort == 0) {
        if (IsAudioFirstPass(*block)) {
            last = AudioRead(device, *block);
        } else if (mixedMode) {
            // The data part of a mixed-mode disc and its audio part read in their own forms;
            // what they fail on does not end the pass.
            if (block->Lba >= device.m_mixedAudioStart)
                AudioRead(device, *block);
            else
                device.ReadRaw12(block->Lba, block->SectorsPerRead);
            last = SCSI_OK;
        } else {
            last = device.ReadRaw12(block->Lba, block->SectorsPerRead);
        }
        if (last != SCSI_OK) {
            RecordUnreadSecond(block);
            if (last != SCSI_MEDIUM_ERROR) {
                block->Abort = 1;
                break;
            }
        }
        if (hashing) block->Signature->HashTestSectors(data, block->SectorsPerRead);
        block->PassReadSectors += block->SectorsPerRead;
        block->Done += block->SectorsPerRead;
        block->Remaining -= block->SectorsPerRead;
        block->Lba += block->SectorsPerRead;
        if (block->QuickScanOn) QuickScanSkip(block);
        block->SectorsPerRead = std::min(block->Remaining, kMaxSectorsPerRead);
    }

    const bool aborted = block->Abort != 0;
    if (block->Signature) {
        if (aborted)
            block->VerifyResult = block->Signature->CloseTestDigest(true, block->QuickScanOn != 0);
        else if (!DigestContinuesNextPass(*block))
            block->VerifyResult = block->Signature->CloseTestDigest(false, block->QuickScanOn != 0);
    }
    rvk::framework::PostMessage(device.m_hMainViewWnd, WM_TEST_DONE);
    if (last != SCSI_OK) return last;
    return aborted ? 1 : 0;
}

std::shared_ptr<WorkerThread> StartCircReadWorker(TestThreadBlock* block) {
    return StartTestWorker([block] { return CircReadThreadProc(block); });
}

bool StartSerialReceiver(TestThreadBlock* block) {
    std::lock_guard<std::mutex> guard(g_receiverLock);
    if (g_receiver && g_receiver->IsRunning()) {
        // One that was told to stop may still be on its way out: a new one follows it.
        if (!ReceiverStopRequested()) return true;
        if (g_receiver->Wait(2 * kRecordWaitMs) != rvk::sync::WaitResult::Signaled) return false;
    }
    g_receiverWorker = nullptr;
    g_receiverStop = false;
    std::shared_ptr<WorkerThread> worker =
        WorkerThread::Start([block] { return SerialReceiveThreadProc(block); });
    if (!worker) return false;
    g_receiver = worker;
    g_receiverWorker = worker.get();
    RegisterTestWorker(worker);
    return true;
}

bool StopSerialReceiver(uint32_t ms) {
    g_receiverStop = true;
    std::shared_ptr<WorkerThread> worker = SerialReceiverThread();
    return !worker || worker->Wait(ms) == rvk::sync::WaitResult::Signaled;
}

bool SerialReceiverRunning() {
    std::shared_ptr<WorkerThread> worker = SerialReceiverThread();
    return worker && worker->IsRunning();
}

std::shared_ptr<WorkerThread> SerialReceiverThread() {
    std::lock_guard<std::mutex> guard(g_receiverLock);
    return g_receiver;
}

uint32_t SerialReceiveThreadProc(TestThreadBlock* block) {
    rvk::sync::Event event(false);
    if (!event.Valid()) {
        rvk::framework::AfxMessageBox("Create Event Failed");
        return 1;
    }
    CRVKDevice& device = *block->Device;
    const serial::PortHandle port = device.m_hSerialPort;
    device.SendSerialCommand(kAnalyzerStartStream);
    serial::PurgeComm(port, serial::PURGE_RXCLEAR);

    uint8_t record[kAnalyzerRecordLength] = {};
    serial::Overlapped ov;
    ov.hEvent = event.Handle();
    bool pending = false;
    uint32_t waitedMs = 0;
    uint32_t failures = 0;
    // A read that failed; true when the receiver gives up.
    auto failed = [&failures] { return ++failures >= kMaxSerialReadFailures; };

    while (!ReceiverStopRequested()) {
        if (!pending) {
            uint32_t got = 0;
            serial::IoResult io = serial::ReadPort(port, record, sizeof record, &ov, &got);
            if (io == serial::IoResult::Completed) {
                failures = 0;
                if (got == sizeof record) Decode(block, record);
                continue;
            }
            if (io == serial::IoResult::Failed) {
                rvk::framework::AfxMessageBox("ReadFile Error");
                if (failed()) return 1;
                continue;
            }
            pending = true;
            waitedMs = 0;
        }
        const rvk::sync::WaitResult wait = event.Wait(kWaitSliceMs);
        if (wait == rvk::sync::WaitResult::Signaled) {
            pending = false;
            uint32_t got = 0;
            if (serial::GetOverlappedResult(port, &ov, &got, false)) {
                failures = 0;
                if (got == sizeof record) Decode(block, record);
            } else if (failed()) {
                return 1;
            }
        } else if (wait == rvk::sync::WaitResult::Timeout) {
            waitedMs += kWaitSliceMs;
            if (waitedMs < kRecordWaitMs) continue;
            waitedMs = 0;
            uint32_t errors = 0;
            serial::ClearCommError(port, &errors, nullptr);
            if (errors & kRxErrorBits) {
                char text[32];
                std::snprintf(text, sizeof text, "Rx Error: %X", errors);
                rvk::framework::AfxMessageBox(text);
            }
        } else {
            serial::PurgeComm(port, serial::PURGE_RXABORT | serial::PURGE_RXCLEAR);
            return 1;
        }
    }
    if (pending) serial::CancelIo(port);
    serial::PurgeComm(port, serial::PURGE_RXABORT | serial::PURGE_RXCLEAR);
    return 0;
}
