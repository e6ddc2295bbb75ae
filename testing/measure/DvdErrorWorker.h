#pragma once
// The DVD error-rate test's worker: the analyzer drive reads the range 16 sectors at a time
// and, after every read, gives the parity counts it measured; eight reads make a sample of
// 128 sectors in the ring.
#include <cstdint>
#include <memory>

#include "TestThreadBlock.h"

namespace rvk::framework {
class WorkerThread;
}

// How long the drive may stay not ready before the read counts as failed (a pulled disc).
inline constexpr uint32_t kDvdReadyWaitMs = 30000;
inline constexpr uint32_t kDvdReadyRetryMs = 100;

// The worker over the block (Lba, Remaining, SectorsPerRead, MeasureKind, QuickScanOn, ...):
// the ScsiResult of the last read when it failed (MEDIUM ERROR included: two samples of UNCR
// 8 and the test goes on; ILLEGAL REQUEST counts as a read), or the TEST UNIT READY result of
// a drive that stayed not ready; else 1 when stopped by Abort, else 0. A last sample shorter
// than 128 sectors is completed. Never more than 255 samples wait: it waits for the tick,
// Abort heard. Feeds block->Signature as the CD read worker does. Posts WM_TEST_DONE to
// block->Device->m_hMainViewWnd at its end.
uint32_t DvdErrorThreadProc(TestThreadBlock* block);
// Starts the worker, registered with RegisterTestWorker; null when it cannot be started.
std::shared_ptr<rvk::framework::WorkerThread> StartDvdErrorWorker(TestThreadBlock* block);
