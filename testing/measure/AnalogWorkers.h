#pragma once
// The analog test's read worker: it makes the analyzer drive read the range and, once per
// sample, asks the USB analog module to latch its signals; in DVD mode it also keeps the
// drive's own beta and jitter in the samples.
#include <cstdint>
#include <memory>

#include "SampleRecord.h"
#include "TestThreadBlock.h"

namespace rvk::framework {
class WorkerThread;
}

// The jitter readings the mean is taken over.
inline constexpr int kJitterReadings = 16;
// Sectors of one analog sample: CD one second, DVD 256; the drive's values every 128 on DVD.
inline constexpr uint32_t kCdAnalogSampleSectors = 75;
inline constexpr uint32_t kDvdAnalogSampleSectors = 256;
inline constexpr uint32_t kDvdAnalogValuesSectors = 128;
// Under QuickScan a DVD sample stands for itself and the 15 skipped after it.
inline constexpr uint32_t kDvdQuickScanSkip = 3840;
inline constexpr uint32_t kDvdQuickScanSkippedSamples = 15;
// The raw beta a sample's BETA is this fraction of.
inline constexpr float kDriveBetaScale = 0.1f;
// The drive's analog values (16 bytes).
inline constexpr uint32_t kDriveAnalogValuesLength = 16;

// The DVD drive's beta and jitter as the worker keeps them from reading to reading.
struct DriveAnalogReadings {
    int16_t beta = 0;
    float jitter = 0; // the mean of the last readings, up to kJitterReadings of them
    uint16_t ring[kJitterReadings] = {};
    int count = 0; // readings in the ring
    int next = 0;  // the slot the next reading goes to
    uint32_t sum = 0;
    bool hold = false; // bit 0 of byte 14 of the last values read
};

// Takes the drive's 16 analog bytes: valid (byte 2 is 1): beta signed at 10-11 and a jitter
// reading at 12-13, both big-endian, the reading into the ring; true. Not valid: false, beta
// and the mean stay. The hold bit follows the bytes either way.
bool TakeDriveAnalogValues(const uint8_t values[kDriveAnalogValuesLength],
                           DriveAnalogReadings* readings);

// Writes the drive's values into the batch's next sample, ring[batchCount]: without a module
// BETA = beta x 0.1; JITTER = the sample's before it when the hold bit is set and the batch
// holds one, else the mean. The caller holds SampleRingLock.
void WriteDriveAnalogSample(const DriveAnalogReadings& readings, bool modulePresent,
                            SampleRecord* ring, uint8_t batchCount);

// The read worker over the block (CD: sub-code reads of 25 sectors, DVD: Read10 of 16), one
// sample per 75 (CD) or 256 (DVD) sectors read. Read failures do not end it. The ScsiResult
// of the last read when it failed, else 1 when stopped by Abort, else 0. Posts WM_TEST_DONE
// to block->Device->m_hMainViewWnd at its end. It leaves the document and its alarm checks
// to the test's start.
uint32_t AnalogReadThreadProc(TestThreadBlock* block);
// Starts the read worker, registered with RegisterTestWorker; null when it cannot be started.
std::shared_ptr<rvk::framework::WorkerThread> StartAnalogReadWorker(TestThreadBlock* block);
