// The CD error-rate test's start and the once-a-second processing of its samples.
#include "CRVKDoc.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "CRVKDevice.h"
#include "CdCommands.h"
#include "CircWorkers.h"
#include "DocumentContext.h"
#include "ErrorRateStatistics.h"
#include "Messages.h"
#include "TestThreadBlock.h"
#include "ViewHint.h"
#include "framework/MessageBox.h"
#include "framework/WorkerThread.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "usbxpress/SiUsbXp.h"

using rvk::DocumentContext;
using rvk::GetDocumentContext;
namespace fw = rvk::framework;
namespace measure = rvk::measure;

namespace {

// Converts disc sectors to the seconds in which samples are counted: start sector 9000 is second
// 120.
constexpr uint32_t kSectorsPerSecond = 75;
constexpr uint32_t kBlankBlockSectors = 4500;
// One point per second of disc: a block of 4500 sectors is 60 seconds.
constexpr int kBlankBlockPoints = 60;
// Entries of a blank-scan reply: byte pairs from byte 8 on, in its 208 bytes.
constexpr uint32_t kBlankReplyEntries = 100;

// One bit for each channel, as PadSeries reads them; three channels would give binary 111.
constexpr uint32_t kAllChannels = (1u << kChannelCount) - 1;
constexpr uint32_t kErrorChannelMask = (1u << measure::kErrorChannels) - 1;

} // namespace

// Bit c of the mask selects series c; a selected channel without a series is skipped. All selected
// series get the same run of zeros, and zero points add nothing.
void CRVKDoc::PadSeries(uint32_t channels, uint32_t points) {
    // Points past a series' room are dropped anyway, so no more zeros are ever made.
    const size_t count = std::min<size_t>(points, rvk::chartkit::QCDynData::kDefaultCapacity);
    const std::vector<float> zeros(count, 0.0f);
    for (int c = 0; c < kChannelCount; ++c)
        if ((channels >> c & 1) && ChannelSeries[c])
            ChannelSeries[c]->AppendPoints(zeros.data(), zeros.size());
}

// Waits without a time limit. Both start methods call this before they rewrite the test block,
// because the previous worker was given that same block.
void CRVKDoc::JoinTestWorker() {
    if (!WorkerHandle) return;
    WorkerHandle->Wait(rvk::sync::kInfinite);
    WorkerHandle.reset();
}

// Prepares series, analyzer, drive and test block in that order, then starts the read worker and
// the serial receiver. Returns true only when both run. Without a device or settings it returns
// before changing anything.
bool CRVKDoc::StartCircTest(uint32_t start, uint32_t stop) {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    if (!m_pDevice || !settings) return false;
    JoinTestWorker();
    CRVKDevice& device = *m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    const uint32_t session = device.m_session;
    const uint32_t firstSecond = start / kSectorsPerSecond;

    TestSeconds = stop > start ? (stop - start) / kSectorsPerSecond : 0;
    // A later session goes on from the progress reached, cut to whole seconds: 1000 sectors become
    // 975. The first session starts at zero.
    block.Done = session > 0 ? block.Done / kSectorsPerSecond * kSectorsPerSecond : 0;
    const uint32_t firstTrackStart = TrackTable[0][DiscInfo.FirstTrack].Start;
    // Relative to the first track: a start of 4650 with the track at 150 gives 4500. The
    // difference is unsigned, so the start must not lie before that track.
    TestStartSector = start - firstTrackStart;

    // The series continue at the new start; a start not beyond the old end adds nothing.
    const auto continuation = [&] {
        uint32_t count;
        {
            SampleRingGuard guard;
            // Compared before subtracting, since the counts are unsigned. A start at second 120
            // with 100 samples counted needs 21 zeros; with 121 or more counted it needs none.
            count = firstSecond + 1 > block.SampleCount ? firstSecond + 1 - block.SampleCount : 0;
        }
        return count;
    };
    bool keepAverageBase = false;
    const int calibration = context.CalibrationDisc();
    // Calibration discs 2 and 3 are tested first, so their earlier data is kept without a
    // question, and all channels are padded instead of the error channels alone.
    if (calibration == 2 || calibration == 3) {
        PadSeries(kAllChannels, continuation());
    } else if (TestOutcomes[kErrorTestStatus] != 0 && session == 0) {
        // Under Automation the data is cleared without the box, which would otherwise hold up the
        // run until someone answered.
        const bool clear =
            settings->Automation ||
            fw::AfxMessageBox("Clear Data?", fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES;
        if (clear) {
            ClearData(1);
            SetTitle(context.DriveTitle());
            PadSeries(kErrorChannelMask, firstSecond + 1);
            WindowCount = 0;
        } else {
            // The kept sums count from the first test's start, so its base stays.
            PadSeries(kErrorChannelMask, continuation());
            keepAverageBase = true;
        }
    } else if (session == 0) {
        PadSeries(kErrorChannelMask, firstSecond + 1);
        WindowCount = 0;
    } else {
        // A later session gets no padding, so its points follow directly on those already there.
        WindowCount = 0;
    }

    {
        SampleRingGuard guard;
        // Set only after the padding above, which still needs the old count. The count starts at
        // the start's second, not at zero, and AverageBase takes the same second, so both agree
        // when a fresh test begins. Later sessions keep the base, and their averages run on.
        block.SampleCount = firstSecond;
        if (session == 0 && !keepAverageBase) AverageBase = firstSecond;
        block.BatchCount = 0;
    }

    if (device.SendSerialCommand(kAnalyzerStartStream) != 0) {
        fw::AfxMessageBox("Serial Port Error;\r\n Check Setup");
        return false;
    }
    // Drops what the port had received up to now, so the receiver started below does not take old
    // bytes for samples.
    rvk::serial::PurgeComm(device.m_hSerialPort, rvk::serial::PURGE_RXCLEAR);
    if (const ScsiResult r = device.Reserve(); r != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(r, fw::MB_ICONSTOP);
        return false;
    }

    // The range of this pass.
    uint32_t last = stop;
    const uint8_t kind = DiscInfo.DiscKind;
    // A session beyond the table uses its last row.
    const int row = int(std::min<uint32_t>(session, kTableSessions - 1));
    if (TestsSessionByPass(kind)) {
        // A zero entry means no lead-out is known and leaves the stop as it is; the test also
        // keeps the subtraction from wrapping. A stop of 330000 with the lead-out at 300000 ends
        // at 300000, or at 299996 in record mode 2.
        const uint32_t leadOut = TrackTable[row][kLeadOutEntry].Start;
        if (leadOut && stop > leadOut - 1) last = leadOut;
        // A disc written track at once ends each track in two run-out blocks and two more.
        if (DiscInfo.RecordMode == 2) last = last > 4 ? last - 4 : 0;
    } else if (kind == 4) {
        const SessionEntry& entry = SessionTable[row];
        int audio = entry.LastTrack;
        // Control bit 4 marks a data track, so this finds the session's first audio track. With
        // controls 4, 0, 0 on tracks 1 to 3 it is track 2; if none is audio, the last track
        // stands.
        for (int t = entry.FirstTrack; t <= entry.LastTrack && t <= kMaxTrack; ++t)
            if (!(TrackTable[row][t].Control & 4)) {
                audio = t;
                break;
            }
        const uint32_t audioStart = TrackTable[row][audio].Start - firstTrackStart;
        device.m_mixedAudioStart = audioStart;
        if (last > audioStart && start < audioStart) last = audioStart - 150;
    }
    const uint32_t length = last > start ? last - start : 0;

    QsFillCount = 0;
    {
        SampleRingGuard guard;
        block.ClearRing();
        block.PassRecords = 0;
    }
    block.PassReadSectors = 0;
    block.Lba = start - firstTrackStart;
    block.FirstTrackStart = firstTrackStart;
    // At most 25 sectors a read, so three reads make one second. A shorter range is read in one
    // piece, and an empty one gives 0.
    block.SectorsPerRead = std::min<uint32_t>(length, 25);
    block.Remaining = length;
    block.MeasuredSectors = 0;
    block.QuickScanOn = uint32_t(settings->QS);
    block.Device = &device;
    block.DataBuffer = device.m_pTransferBuffer;
    // Must be cleared before the worker starts: a failed start below leaves it at 1.
    block.Abort = 0;
    block.ValidateSignature = uint32_t(settings->DoSignatureTest);
    block.DiscKindCopy = kind;
    block.SessionPass = session;
    block.VerifyResult = 0;
    if (settings->QS) DiscInfo.QuickScanUsed = 1;

    // The signature is created for the first session only. Later sessions keep the pointer, so one
    // signature covers them all; with the test switched off the pointer is null.
    if (settings->DoSignatureTest && session == 0) {
        DiscSignature = settings->ExpectedSignature;
        block.Signature = context.CreateTestSignature(*this);
    } else if (!settings->DoSignatureTest) {
        block.Signature = nullptr;
    }
    TestsRun |= 1;

    const auto fail = [&] {
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
        device.m_state = kStateReady;
        TestState = kStateReady;
        // Cleared before the context deletes the signature, so the block is not left pointing at
        // it. No worker may be running here.
        block.Signature = nullptr;
        context.DeleteTestSignature();
    };
    WorkerHandle = StartCircReadWorker(&block);
    if (!WorkerHandle) {
        fail();
        return false;
    }
    if (!StartSerialReceiver(&block)) {
        // The read worker hashes into the signature and holds the drive: it ends first.
        block.Abort = 1;
        WorkerHandle->Wait(rvk::sync::kInfinite);
        WorkerHandle.reset();
        device.Release();
        fail();
        return false;
    }

    DiscInfo.TestTime = int64_t(std::time(nullptr));
    // Set only once both threads run. A nonzero status makes the next first-session start ask
    // whether to clear the data.
    TestOutcomes[kErrorTestStatus] = 1;
    SetModifiedFlag(true);
    device.m_state = 0x20;
    // Both values contain bit 0x20, which ProcessSamples tests, so a signature test has its
    // samples processed the same way.
    TestState = settings->DoSignatureTest ? 0x60 : 0x20;
    return true;
}

// Takes the waiting batch under the lock in the way TestState asks for, empties it, and leaves
// messages, grade and views to EndTick after the lock is released. A tick that finds no samples
// returns early and updates no view.
void CRVKDoc::ProcessSamples() {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    TestThreadBlock& block = g_testThreadBlock;
    bool passDone = false, requestModule = false;
    {
        // Held in an optional so that TakeModuleSecond can release it before the scope ends.
        std::optional<SampleRingGuard> guard(std::in_place);
        if (TestState & 0x20) {
            // Limited to the ring's size, which also bounds the values array below.
            const uint32_t n = std::min<uint32_t>(block.BatchCount, kSampleRingSize);
            if (n == 0) return;
            const bool quickScan = settings && settings->QS;
            // One measured second stands for five seconds of disc under QuickScan; each
            // series takes its points in one append either way.
            const size_t copies = quickScan ? measure::kQuickScanPointsPerSample : 1;
            float values[kSampleRingSize * measure::kQuickScanPointsPerSample];
            for (int c = 0; c < measure::kErrorChannels; ++c) {
                if (!ChannelSeries[c]) continue;
                ChannelSeries[c]->AppendPoints(
                    values, measure::GatherChannel(block.Ring, n, c, copies, values));
            }
            QsFillCount = 0;
            const uint32_t divisor = measure::AverageDivisor(quickScan, block.MeasuredSectors,
                                                             block.SampleCount, AverageBase);
            // The sums and the window count live in the document, so a window begun in one tick is
            // completed in a later one.
            measure::AddErrorRateBatch(block.Ring, n,
                                       {ChannelSums, WindowSums, WindowAverages, &WindowCount},
                                       divisor, ErrorRateResults);
            if (ErrorRates) ErrorRates->SetItemValues(ErrorRateResults, kErrorRateItems);
        } else if (TestState == 0x80) {
            passDone = ProcessBlankScan(kBlankBlockSectors, kBlankBlockPoints);
        } else if (TestState == 0x100) {
            // No second counted by the analog worker yet.
            if (block.BatchCount == 0) return;
            if (context.ModulePresent()) {
                // The batch is not taken on this path, so BatchCount stays set and the next tick
                // tries the module again without waiting for another second.
                if (!TakeModuleSecond(guard)) return;
                requestModule = true;
            }
        }
        TakeBatch();
    }
    EndTick(passDone, requestModule);
}

// False means the lock has already been released, so the caller must leave the block alone and
// return.
bool CRVKDoc::TakeModuleSecond(std::optional<SampleRingGuard>& guard) {
    // The module's next samples are asked for in any case; without new records the second
    // ends here, once the lock is let go.
    if (ReadAnalogModule()) return true;
    guard.reset();
    SendModuleRequest('G');
    return false;
}

// The caller holds the lock. Progress is a percentage: 2250 of 9000 sectors give 25. Without a
// device or a test length it is 0.
void CRVKDoc::TakeBatch() {
    TestThreadBlock& block = g_testThreadBlock;
    block.BatchCount = 0;
    const uint32_t total = m_pDevice ? m_pDevice->m_testLength : 0;
    ProgressPercent = total ? float(double(block.Done) / double(total) * 100.0) : 0.0f;
}

void CRVKDoc::EndTick(bool passDone, bool requestModule) {
    // The module's next records, asked for after a second that read some too: else every
    // other tick would find nothing.
    if (requestModule) SendModuleRequest('G');
    // Posted once the tick is done and the lock released: the end of a pass shows boxes,
    // saves and prints, none of which may run under the lock or inside the tick.
    if (passDone && m_pDevice) fw::PostMessage(m_pDevice->m_hAnalogViewWnd, WM_PASS_DONE, 0, 0);
    // Graded before the views are told, so they draw the new grade.
    ComputeGrade();
    UpdateAllViews(nullptr, HINT_GRADE);
}

// SampleCount is also the index into the drive's reply, so each call resumes at the first entry
// not yet taken: with 3 taken it reads bytes 14 and 15. The caller holds the lock and must have
// emptied the last batch. True means the pass is complete.
bool CRVKDoc::ProcessBlankScan(uint32_t blockSectors, int pointsPerBlock) {
    TestThreadBlock& block = g_testThreadBlock;
    if (!m_pDevice || !m_pDevice->m_pTransferBuffer) return false;
    CRVKDevice& device = *m_pDevice;
    device.ReadBlankScanResults(device.m_pTransferBuffer);
    const uint8_t* reply = device.m_pTransferBuffer;
    bool passDone = false;
    // A zero first byte ends the entries available so far. When the ring is full, the rest waits
    // for the next tick.
    while (!passDone && block.SampleCount < kBlankReplyEntries &&
           block.BatchCount < kSampleRingSize && reply[8 + 2 * block.SampleCount] != 0) {
        const float te = reply[8 + 2 * block.SampleCount];
        const float fe = reply[9 + 2 * block.SampleCount];
        SampleRecord& slot = block.Ring[block.BatchCount];
        slot.Value[kChannelTe] = te;
        slot.Value[kChannelFe] = fe;
        AnalogResults[kMaxTe] = std::max(AnalogResults[kMaxTe], te);
        AnalogResults[kMaxFe] = std::max(AnalogResults[kMaxFe], fe);
        // The first value is taken whatever the stored minimum, since an initial zero would never
        // be undercut. The flag is cleared only after both minimums have used it.
        if (te < AnalogResults[kMinTe] || FirstValue) AnalogResults[kMinTe] = te;
        if (fe < AnalogResults[kMinFe] || FirstValue) AnalogResults[kMinFe] = fe;
        ChannelSums[kChannelTe] += te;
        ChannelSums[kChannelFe] += fe;
        ++block.SampleCount;
        ++block.BatchCount;
        block.Done += blockSectors;
        if (block.Remaining >= blockSectors) block.Remaining -= blockSectors;
        // A rest shorter than a block ends the pass: 10000 sectors fall to 5500, then 1000, so the
        // second entry is the last. Done is then set to the full length, so progress does not stop
        // short.
        if (block.Remaining < blockSectors) {
            block.Done = device.m_passEnd - device.m_passStart;
            passDone = true;
        }
        FirstValue = 0;
    }
    for (uint32_t i = 0; i < block.BatchCount; ++i) {
        for (const int c : {int(kChannelTe), int(kChannelFe)}) {
            if (!ChannelSeries[c]) continue;
            for (int k = 0; k < pointsPerBlock; ++k)
                ChannelSeries[c]->AppendPoint(block.Ring[i].Value[c]);
        }
    }
    // The divisor counts reply entries, one a block: values 30, 40 and 50 from base 0 average 40.
    // The test keeps it from being zero.
    if (block.SampleCount > AverageBase) {
        const float seconds = float(block.SampleCount - AverageBase);
        AnalogResults[kAveTe] = ChannelSums[kChannelTe] / seconds;
        AnalogResults[kAveFe] = ChannelSums[kChannelFe] / seconds;
    }
    if (AnalogValues) AnalogValues->SetItemValues(AnalogResults, kAnalogItems);
    return passDone;
}

// Without a module handle nothing is sent. The outcome of the write is not checked.
void CRVKDoc::SendModuleRequest(char request) {
    if (const intptr_t handle = GetDocumentContext().ModuleHandle()) {
        uint32_t written = 0;
        SI_Write(reinterpret_cast<SI_HANDLE>(handle), &request, 1, &written);
    }
}

// Continues a running test with another range: series, sums and sample count stay, and only the
// counters of the pass restart. The start goes into the block unchanged, so it must already be
// relative to the first track, unlike the one StartCircTest takes.
bool CRVKDoc::StartMixedAudioPass(uint32_t start, uint32_t stop) {
    if (!m_pDevice || stop <= start) return false;
    JoinTestWorker();
    CRVKDevice& device = *m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    AudioPassDone = 1;
    // The stream ends unless polled; the data part's end may have taken its time.
    device.SendSerialCommand(kAnalyzerPoll);
    if (const ScsiResult r = device.ClearMeasureMode(); r != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(r, fw::MB_ICONSTOP);
        return false;
    }
    device.m_passStart = start;
    device.m_passEnd = stop;
    device.m_passLength = stop - start;
    {
        SampleRingGuard guard;
        // Progress is brought back to the seconds actually counted: 600 samples give 45000
        // sectors.
        block.Done = block.SampleCount * kSectorsPerSecond;
        block.BatchCount = 0;
        block.PassRecords = 0;
    }
    block.PassReadSectors = 0;
    block.Lba = start;
    block.Remaining = stop - start;
    block.SectorsPerRead = std::min<uint32_t>(block.Remaining, 25);
    WorkerHandle = StartCircReadWorker(&block);
    if (!WorkerHandle) {
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
        device.m_state = kStateReady;
        TestState = kStateReady;
        return false;
    }
    device.m_state = 0x20;
    TestState = 0x20;
    return true;
}

// Discards the waiting batch but keeps SampleCount, so the position on the disc is not lost.
void CRVKDoc::DropSamples() {
    SampleRingGuard guard;
    g_testThreadBlock.BatchCount = 0;
}
