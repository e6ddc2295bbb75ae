#pragma once
// The two workers of a CD error-rate test: the read worker makes the analyzer drive read the
// range (and feeds the signature of a validating test), the serial receiver turns the
// analyzer's 14-byte records into samples in the ring.
#include <cstdint>
#include <memory>

#include "SampleRecord.h"
#include "TestThreadBlock.h"

namespace rvk::framework {
class WorkerThread;
}

inline constexpr uint32_t kAnalyzerRecordLength = 14;
// The E32 count a second the drive could not read stands for: every frame of it (75 x 98).
inline constexpr float kUnreadSecondE32 = 7350;
// The receiver gives up after this many failed reads in a row (the port is gone).
inline constexpr uint32_t kMaxSerialReadFailures = 10;

// Decodes one 14-byte analyzer record into ring slot *batchCount (slot 0 BLER = E31 + E21 +
// E11, slots 1 to 6 E11, E21, E31, E12, E22, E32 from bytes 2-3 to 12-13, unsigned
// big-endian), then BatchCount += 1 (above 60: 0, the batch restarts) and SampleCount += 1.
// The caller holds SampleRingLock.
void ParseSerialRecord(const uint8_t record[14], SampleRecord* ring, uint8_t* batchCount,
                       uint32_t* sampleCount);

// The read worker over the block: the ScsiResult of the last read when it failed (a failed
// read of a mixed-mode disc counts as success), else 1 when stopped by Abort, else 0. Posts
// WM_TEST_DONE to block->Device->m_hMainViewWnd at its end. Feeds block->Signature when
// ValidateSignature is on and QuickScan off, closes it at the end and leaves the status it
// gives in block->VerifyResult.
uint32_t CircReadThreadProc(TestThreadBlock* block);
// Starts the read worker, registered with RegisterTestWorker; null when it cannot be started.
std::shared_ptr<rvk::framework::WorkerThread> StartCircReadWorker(TestThreadBlock* block);

// The test's one serial receiver, reading block->Device->m_hSerialPort: started unless one
// already runs. True when one runs afterwards. It ends on its own stop flag
// (StopSerialReceiver, or a stop request of its worker) or a failure, never on Abort, which
// it leaves alone.
bool StartSerialReceiver(TestThreadBlock* block);
// Sets the receiver's stop flag and waits up to ms of program time for it to end; true when
// none runs any more.
bool StopSerialReceiver(uint32_t ms);
bool SerialReceiverRunning();
// The receiver's worker, last started (null before the first): its exit code stays readable.
std::shared_ptr<rvk::framework::WorkerThread> SerialReceiverThread();
// 0 after a stop, 1 on a failure (no event, a failed wait, or kMaxSerialReadFailures failed
// reads in a row).
uint32_t SerialReceiveThreadProc(TestThreadBlock* block);
