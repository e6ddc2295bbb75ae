#pragma once
// The process-wide parameter block that the workers of the running test share with the
// document, and the lock that guards its sample ring.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "SampleRecord.h"

class CRVKDevice;

namespace rvk::measure {
class TestSignature;
} // namespace rvk::measure

inline constexpr int kSampleRingSize = 256;
// At most this many samples wait for the per-second tick; one more empties the batch.
inline constexpr uint8_t kMaxBatchCount = 60;

// One more sample in the batch; the batch restarts once it would hold more than
// kMaxBatchCount. The caller holds SampleRingLock.
inline void AdvanceBatchCount(uint8_t* batchCount) {
    *batchCount += 1;
    if (*batchCount > kMaxBatchCount) *batchCount = 0;
}

struct TestThreadBlock {
    // Polled by every worker; Stop sets it from the user-interface thread.
    std::atomic<uint32_t> Abort{0};
    uint32_t ValidateSignature = 0;
    uint32_t QuickScanOn = 0;
    // The DVD error test's kind (1 Sum1, 2 Sum8), copied from the document at its start.
    uint32_t MeasureKind = 0;
    CRVKDevice* Device = nullptr;
    uint32_t Lba = 0;
    uint32_t SectorsPerRead = 0;
    uint32_t Remaining = 0;
    uint32_t Done = 0;
    uint32_t MeasuredSectors = 0;
    uint32_t FirstTrackStart = 0;
    uint32_t SampleCount = 0;
    uint8_t BatchCount = 0;
    uint8_t* DataBuffer = nullptr;
    uint8_t DiscKindCopy = 0;
    SampleRecord Ring[kSampleRingSize];
    intptr_t ModuleHandleCopy = 0;
    uint32_t SessionPass = 0;
    // This pass's sectors read for measurement and records the analyzer sent for them (the
    // ring's lock guards the records): a stream that stopped leaves them apart.
    uint32_t PassReadSectors = 0;
    uint32_t PassRecords = 0;
    // The signature of a validating test (TestShaDialog), null otherwise; not owned.
    rvk::measure::TestSignature* Signature = nullptr;
    // The VerifyStatus the read worker got when it closed the signature; 0 until then.
    uint32_t VerifyResult = 0;
    // The analog test: a DVD's range (else a CD's), and the disc's copy-protection system
    // (the protection-system byte of READ DVD STRUCTURE format 1; not 0: the drive's analog
    // values are not read).
    uint32_t DvdMode = 0;
    uint8_t CopyProtection = 0;

    // Zeroes the ring (the document does so when it starts).
    void ClearRing() {
        for (SampleRecord& r : Ring)
            r = SampleRecord{};
    }
};

extern TestThreadBlock g_testThreadBlock;

// Guards the ring, BatchCount and SampleCount; the thread that holds it may enter again (a
// handler run inside a nested loop does).
class SampleRingLockType {
public:
    void Enter() { m_lock.lock(); }
    void Leave() { m_lock.unlock(); }
    bool TryEnter() { return m_lock.try_lock(); }

private:
    std::recursive_mutex m_lock;
};

extern SampleRingLockType SampleRingLock;

// Holds SampleRingLock for a scope.
class SampleRingGuard {
public:
    SampleRingGuard() { SampleRingLock.Enter(); }
    ~SampleRingGuard() { SampleRingLock.Leave(); }
    SampleRingGuard(const SampleRingGuard&) = delete;
    SampleRingGuard& operator=(const SampleRingGuard&) = delete;
};
