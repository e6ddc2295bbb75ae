#include "DvdErrorWorker.h"

#include <algorithm>
#include <cstring>

#include "CRVKDevice.h"
#include "DvdParity.h"
#include "Messages.h"
#include "ScsiResult.h"
#include "TestSignature.h"
#include "TestWorkers.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace measure = rvk::measure;

namespace {

constexpr uint32_t kRoomRetryMs = 10;
constexpr uint32_t kCounterReplyLength = 52;

// Waits until the drive is ready: false with *result the last answer when it stayed not
// ready past the bound, or when Abort was set (then *result is OK).
bool WaitUntilReady(TestThreadBlock* block, ScsiResult* result) {
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const uint64_t end = clock.Milliseconds() + kDvdReadyWaitMs;
    for (;;) {
        *result = block->Device->TestUnitReady();
        if (*result == SCSI_OK) return true;
        if (block->Abort) {
            *result = SCSI_OK;
            return false;
        }
        if (clock.Milliseconds() >= end) return false;
        rvk::sync::SleepMs(kDvdReadyRetryMs);
    }
}

// Puts samples into the ring once the batch has room for them; false when Abort was set
// while waiting for the tick.
bool AppendSamples(TestThreadBlock* block, const SampleRecord* samples, uint8_t count,
                   bool counted) {
    for (;;) {
        {
            SampleRingGuard guard;
            if (block->BatchCount + count <= measure::kDvdMaxBatch) {
                for (uint8_t i = 0; i < count; ++i)
                    block->Ring[block->BatchCount++] = samples[i];
                if (counted) block->SampleCount += count;
                return true;
            }
        }
        if (block->Abort) return false;
        rvk::sync::SleepMs(kRoomRetryMs);
    }
}

void QuickScanSkip(TestThreadBlock* block) {
    if (block->Done % measure::kDvdPointSectors != 0) return;
    block->MeasuredSectors += measure::kDvdPointSectors;
    block->Done += std::min(block->Remaining, measure::kDvdQuickScanSkip);
    if (block->Remaining > measure::kDvdQuickScanSkip) {
        block->Remaining -= measure::kDvdQuickScanSkip;
        SampleRingGuard guard;
        block->SampleCount += measure::kDvdQuickScanSkip / measure::kDvdSampleSectors;
    } else {
        block->Remaining = 0;
    }
    block->Lba += measure::kDvdQuickScanSkip;
}

} // namespace

uint32_t DvdErrorThreadProc(TestThreadBlock* block) {
    CRVKDevice& device = *block->Device;
    const bool hashing = block->Signature && block->ValidateSignature && !block->QuickScanOn &&
                         block->SessionPass == 0;
    uint8_t* data = block->DataBuffer ? block->DataBuffer : device.m_pTransferBuffer;
    const uint32_t kind = block->MeasureKind;
    block->VerifyResult = 0;
    SampleRecord sample;
    uint32_t sampleSectors = 0;
    ScsiResult last = SCSI_OK;
    while (block->Remaining != 0 && block->Abort == 0) {
        if (!WaitUntilReady(block, &last)) {
            if (last != SCSI_OK) block->Abort = 1;
            break;
        }
        const uint32_t count = std::min(block->SectorsPerRead, block->Remaining);
        last = device.Read10(block->Lba, count);
        if (last == SCSI_ILLEGAL_REQUEST) last = SCSI_OK;
        if (last != SCSI_OK) {
            SampleRecord unread[2];
            unread[0].Value[measure::kDvdUncrChannel] = measure::kDvdUnreadUncr;
            unread[1] = unread[0];
            AppendSamples(block, unread, 2, false);
            if (last != SCSI_MEDIUM_ERROR) {
                block->Abort = 1;
                break;
            }
        }
        if (hashing) block->Signature->HashTestSectors(data, count);
        block->Done += count;
        block->Remaining -= count;
        block->Lba += count;
        sampleSectors += count;
        if (block->QuickScanOn) QuickScanSkip(block);
        // After a skip too: a remainder shorter than a read is read as it is.
        block->SectorsPerRead = std::min(measure::kDvdMaxSectorsPerRead, block->Remaining);

        // A failed read-out leaves sector data in the buffer: it counts nothing.
        uint8_t reply[kCounterReplyLength] = {};
        if (device.ReadErrorCounters(data) == SCSI_OK) std::memcpy(reply, data, sizeof reply);
        measure::AddDvdCounterReply(reply, kind, sample.Value);

        // The last sample of a range that is not a multiple of 128 sectors is complete too.
        if (sampleSectors >= measure::kDvdSampleSectors || block->Remaining == 0) {
            if (!AppendSamples(block, &sample, 1, true)) break;
            sample = SampleRecord{};
            sampleSectors = 0;
        }
    }

    const bool aborted = block->Abort != 0;
    if (block->Signature)
        block->VerifyResult = block->Signature->CloseTestDigest(aborted, block->QuickScanOn != 0);
    rvk::framework::PostMessage(device.m_hMainViewWnd, WM_TEST_DONE);
    if (last != SCSI_OK) return last;
    return aborted ? 1 : 0;
}

std::shared_ptr<rvk::framework::WorkerThread> StartDvdErrorWorker(TestThreadBlock* block) {
    return StartTestWorker([block] { return DvdErrorThreadProc(block); });
}
