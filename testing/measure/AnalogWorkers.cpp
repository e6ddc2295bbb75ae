/*
 * Reads the disc range of an analog test in small steps and marks off a sample at fixed sector
 * distances. AnalogReadThreadProc moves Done, Lba and Remaining in the shared block, and after
 * each read CdStep or DvdStep checks whether Done has reached a boundary. Module samples are only
 * requested here, while the DVD drive's beta and jitter go straight into the ring. Ring and sample
 * counters are changed under SampleRingGuard, and a sample must be written before CountSample
 * moves BatchCount on.
 */
#include "AnalogWorkers.h"

#include <algorithm>

#include "AnalogModule.h"
#include "CRVKDevice.h"
#include "Messages.h"
#include "ScsiResult.h"
#include "TestWorkers.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "usbxpress/SiUsbXp.h"

using rvk::framework::WorkerThread;

namespace {

// Both read sizes divide their sample distances (75 / 25 = 3 reads, 256 / 16 = 16 reads), so Done
// lands exactly on the boundaries; another size could step over them.
constexpr uint32_t kCdSectorsPerRead = 25;
constexpr uint32_t kDvdSectorsPerRead = 16;
// The drive's analog mode for the DVD analog test.
constexpr uint8_t kAnalogMode = 8;

int16_t Be16(const uint8_t* p) {
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// Asks the module to latch one sample; one byte, as every request of a test.
void RequestModuleSample(const TestThreadBlock& block) {
    if (block.ModuleHandleCopy == 0) return;
    uint32_t written = 0;
    SI_Write(reinterpret_cast<SI_HANDLE>(block.ModuleHandleCopy), &rvk::measure::kModuleSample, 1,
             &written);
}

// One more sample done: the tick takes it with the batch.
void CountSample(TestThreadBlock* block, uint32_t sectors) {
    SampleRingGuard guard;
    AdvanceBatchCount(&block->BatchCount);
    block->SampleCount += 1;
    block->MeasuredSectors += sectors;
}

void CdStep(TestThreadBlock* block) {
    // A rest shorter than a full second gives no sample: 160 sectors from Done 0 in reads of 25
    // give samples at 75 and 150 only.
    if (block->Done % kCdAnalogSampleSectors != 0) return;
    RequestModuleSample(*block);
    CountSample(block, kCdAnalogSampleSectors);
}

void ReadDriveValues(TestThreadBlock* block, DriveAnalogReadings* readings) {
    CRVKDevice& device = *block->Device;
    uint8_t values[kDriveAnalogValuesLength] = {};
    // Zeroing after a failed read makes byte 2 differ from 1, so the values are refused and the
    // analog mode is set again below.
    if (device.ReadAnalogValues(values) != SCSI_OK)
        std::fill(std::begin(values), std::end(values), 0);
    if (TakeDriveAnalogValues(values, readings)) return;
    // The drive left its analog mode: put it back for the next reading.
    device.EndMeasureMode();
    device.SetAnalogMeasureMode(kAnalogMode);
}

// The skip is 15 x 256 sectors, so Done stays on a sample boundary while more than that remains.
// The skipped samples raise SampleCount but not BatchCount, since no ring slot is filled for them.
void DvdQuickScanSkip(TestThreadBlock* block) {
    block->Done += std::min(block->Remaining, kDvdQuickScanSkip);
    if (block->Remaining > kDvdQuickScanSkip) {
        block->Remaining -= kDvdQuickScanSkip;
        SampleRingGuard guard;
        block->SampleCount += kDvdQuickScanSkippedSamples;
    } else {
        block->Remaining = 0;
    }
    block->Lba += kDvdQuickScanSkip;
}

void DvdStep(TestThreadBlock* block, DriveAnalogReadings* readings) {
    // The drive is asked twice per sample, at 128 and 256 sectors, so the jitter mean can gain two
    // readings for each sample written.
    if (block->Done % kDvdAnalogValuesSectors != 0) return;
    if (block->CopyProtection == 0) ReadDriveValues(block, readings);
    if (block->Done % kDvdAnalogSampleSectors != 0) return;
    const bool module = block->ModuleHandleCopy != 0;
    RequestModuleSample(*block);
    {
        // The inner scope releases this guard before DvdQuickScanSkip and CountSample take their
        // own.
        SampleRingGuard guard;
        WriteDriveAnalogSample(*readings, module, block->Ring, block->BatchCount);
    }
    if (block->QuickScanOn) DvdQuickScanSkip(block);
    CountSample(block, kDvdAnalogSampleSectors);
}

} // namespace

bool TakeDriveAnalogValues(const uint8_t values[kDriveAnalogValuesLength],
                           DriveAnalogReadings* readings) {
    readings->hold = (values[14] & 1) != 0;
    if (values[2] != 1) return false;
    readings->beta = Be16(values + 10);
    const uint16_t reading = uint16_t(Be16(values + 12));
    // Once the ring is full, next points at the oldest reading, which leaves the sum before it is
    // overwritten. Sixteen readings of 100 followed by 260 give 1600 - 100 + 260 = 1760, a mean of
    // 110.
    if (readings->count == kJitterReadings)
        readings->sum -= readings->ring[readings->next];
    else
        readings->count += 1;
    readings->ring[readings->next] = reading;
    readings->sum += reading;
    readings->next = (readings->next + 1) % kJitterReadings;
    readings->jitter = float(readings->sum) / float(readings->count);
    return true;
}

void WriteDriveAnalogSample(const DriveAnalogReadings& readings, bool modulePresent,
                            SampleRecord* ring, uint8_t batchCount) {
    SampleRecord& sample = ring[batchCount];
    if (!modulePresent) sample.Value[kChannelBeta] = float(readings.beta) * kDriveBetaScale;
    sample.Value[kChannelJitter] = readings.hold && batchCount > 0
                                       ? ring[batchCount - 1].Value[kChannelJitter]
                                       : readings.jitter;
}

uint32_t AnalogReadThreadProc(TestThreadBlock* block) {
    CRVKDevice& device = *block->Device;
    const bool dvd = block->DvdMode != 0;
    const uint32_t most = dvd ? kDvdSectorsPerRead : kCdSectorsPerRead;
    DriveAnalogReadings readings;
    ScsiResult last = SCSI_OK;
    // A read of nothing would never get the range done.
    if (block->SectorsPerRead == 0) block->SectorsPerRead = std::min(block->Remaining, most);
    while (block->Remaining != 0 && block->Abort == 0) {
        // A failed read is not retried: the signals are measured while the drive goes on.
        last = dvd ? device.Read10(block->Lba, block->SectorsPerRead)
                   : device.ReadSubcode(block->Lba, block->SectorsPerRead);
        block->Done += block->SectorsPerRead;
        if (dvd)
            DvdStep(block, &readings);
        else
            CdStep(block);
        // DvdQuickScanSkip may already have brought Remaining to 0 or below the size of this read;
        // without the min the unsigned value would wrap and the loop would run on.
        block->Remaining -= std::min(block->SectorsPerRead, block->Remaining);
        block->Lba += block->SectorsPerRead;
        block->SectorsPerRead = std::min(block->Remaining, most);
    }
    // Taken before the post, because a later pass clears Abort at its start and the exit code must
    // tell of this run.
    const bool aborted = block->Abort != 0;
    rvk::framework::PostMessage(device.m_hMainViewWnd, WM_TEST_DONE);
    if (last != SCSI_OK) return last;
    return aborted ? 1 : 0;
}

std::shared_ptr<WorkerThread> StartAnalogReadWorker(TestThreadBlock* block) {
    // The lambda holds only the pointer, so the block must outlive the worker.
    return StartTestWorker([block] { return AnalogReadThreadProc(block); });
}
