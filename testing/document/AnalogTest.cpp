// The analog test (through the USB analog module, and on DVD the drive's own beta and
// jitter) and the blank test (the drive's focus and tracking scan of a blank disc): their
// starts, and the module's records as the tick reads them.
#include "CRVKDoc.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "AnalogModule.h"
#include "AnalogWorkers.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "DocumentContext.h"
#include "DriveBuffer.h"
#include "MediaMode.h"
#include "StatusOutput.h"
#include "TestThreadBlock.h"
#include "ViewHint.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/WaitCursor.h"
#include "framework/WorkerThread.h"
#include "usbxpress/SiUsbXp.h"

using rvk::DocumentContext;
using rvk::GetDocumentContext;
namespace fw = rvk::framework;
namespace measure = rvk::measure;

namespace {

// One analog sample stands for 75 CD sectors, a second at single speed. The same number is the
// shortest range StartAnalogTest accepts and the divisor that turns a start into a position in the
// series: sector 4500 falls on position 60.
constexpr uint32_t kCdSampleSectors = 75;
// How long the module takes at most to answer a request.
constexpr uint32_t kModuleReplyMs = 100;
constexpr uint32_t kDvdSampleSectors = 256;

// The series of the module's channels (REF to JITTER), of the drive's own (BETA, JITTER) and of
// the blank scan (FE, TE).
constexpr uint32_t kAnalogChannels = 0x7Fu << kChannelRef;
constexpr uint32_t kDriveAnalogChannels = 1u << kChannelBeta | 1u << kChannelJitter;
constexpr uint32_t kScanChannels = 1u << kChannelFe | 1u << kChannelTe;

// Zero points to bring a series from `have` to `want`; none when it is there already.
uint32_t PaddingTo(uint32_t want, uint32_t have) {
    // Both counts are unsigned, so the comparison has to come before the subtraction: 40 wanted
    // with 55 there gives 0, not a wrapped count of about four billion.
    return want > have ? want - have : 0;
}

} // namespace

// Refuses a blank disc or too short a range, then resets the shared block, pads the series up to
// the start, sets the speed, moves the head to the start and hands the block to the read worker.
// Returns true only when that worker has started.
bool CRVKDoc::StartAnalogTest(uint32_t start, uint32_t stop) {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    if (!m_pDevice || !settings) return false;
    // The block filled in below is global and in use by a running worker, so an earlier worker is
    // joined before its fields change.
    JoinTestWorker();
    CRVKDevice& device = *m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    const bool dvd = MediaMode == kMediaDvd;
    const bool module = context.ModulePresent() && context.ModuleHandle() != 0;
    const intptr_t handle = module ? context.ModuleHandle() : 0;
    fw::CWaitCursor wait;
    if (rvk::StatusOutput* status = context.Status()) status->SetPaneText(1, "ANALOG TEST");

    const uint32_t sampleSectors = dvd ? kDvdSampleSectors : kCdSampleSectors;
    const char* const tooShort =
        dvd ? "Test length must at least 256 sectors" : "Test length must be at least 75 sectors";
    if (DiscInfo.DiscKind == kDiscKindBlank) {
        fw::AfxMessageBox("Disc is Blank!");
        return false;
    }
    // A stop at or before the start would leave the worker a length of four billion.
    if (stop <= start || stop - start < sampleSectors) {
        fw::AfxMessageBox(tooShort);
        return false;
    }

    block.Lba = start;
    device.m_passEnd = stop;
    TestStartSector = start;
    block.Remaining = stop - start;
    block.Done = 0;
    {
        SampleRingGuard guard;
        block.BatchCount = 0;
        // With calibration disc 2, 3 or 5, or with CalPassCount at 1, the sample count of the last
        // run is kept. It decides the padding further down: for a start at position 100, a kept
        // count of 60 adds 40 zero points, a cleared one adds 100.
        const int calibration = context.CalibrationDisc();
        if (!(calibration == 2 || calibration == 3 || calibration == 5 || CalPassCount == 1))
            block.SampleCount = 0;
    }
    QsFillCount = 0;
    block.ModuleHandleCopy = handle;
    device.m_testLength = stop - start;
    std::fill(std::begin(ChannelSums), std::end(ChannelSums), 0.0f);

    uint32_t sampleCount;
    {
        SampleRingGuard guard;
        sampleCount = block.SampleCount;
    }
    AverageBase = start / sampleSectors;
    device.m_state = 0x100;
    // The analog series continue at the start; only BETA and JITTER without the module.
    const uint32_t padding = PaddingTo(AverageBase, sampleCount);
    PadSeries(module ? kAnalogChannels : kDriveAnalogChannels, padding);

    const uint32_t firstTrackStart = TrackTable[0][DiscInfo.FirstTrack].Start;
    if (!dvd) {
        // Such a disc is tested one session at a time, beginning with session 0;
        // StartAnalogSessionPass starts a further pass.
        if (TestsSessionByPass(DiscInfo.DiscKind)) {
            device.m_session = 0;
            const uint32_t leadOut = TrackTable[0][kLeadOutEntry].Start;
            if (start < leadOut) {
                const int sessions = std::min<int>(DiscInfo.SessionCount, kTableSessions);
                for (int s = 0; s + 1 < sessions; ++s) {
                    // The stretch from a session's lead-out to the first track of the next, plus
                    // 11 sectors, comes off the length. With the lead-out at 200000 and the next
                    // track at 211400 that is 11411 sectors. Both subtractions stop at 0 because
                    // the values are unsigned.
                    const uint32_t next = TrackTable[s + 1][SessionTable[s + 1].FirstTrack].Start;
                    const uint32_t end = TrackTable[s][kLeadOutEntry].Start;
                    const uint32_t gap = (next > end ? next - end : 0) + 11;
                    device.m_testLength = device.m_testLength > gap ? device.m_testLength - gap : 0;
                }
                // The first pass goes no further than the lead-out of session 0: with that at
                // 200000, a stop of 250000 is cut to 200000 and a stop of 150000 stays.
                const uint32_t last = stop > leadOut - 1 ? leadOut : stop;
                if (last <= start) {
                    fw::AfxMessageBox(tooShort);
                    device.m_state = kStateReady;
                    return false;
                }
                block.Remaining = last - start;
            }
        }
        if (module) {
            // Bytes left over from earlier would shift the record boundaries, because
            // ReadAnalogModule cuts records by size alone, from the first byte it receives. So the
            // buffers are flushed before the first request.
            SI_FlushBuffers(reinterpret_cast<SI_HANDLE>(handle), 1, 1);
            SendModuleRequest('I');
        }
        TestsRun |= 4;
        TestOutcomes[kAnalogStatus] = 1;
        ModuleRecordCount = 0;
        device.m_speedIndex = 2;
        device.SetSpeed();
        device.ReadRaw12(start - firstTrackStart, 1); // positions the head
        fw::WaitAndPumpMessages(3000);
        block.SectorsPerRead = 25;
    } else {
        device.m_speedIndex = 0;
        device.SetSpeed();
        if (module) {
            SI_FlushBuffers(reinterpret_cast<SI_HANDLE>(handle), 1, 1);
            SendModuleRequest('I');
        }
        MeasureKind |= 4;
        UpdateAllViews(nullptr, HINT_DISC_INFO);
        ModuleRecordCount = 0;
        block.SectorsPerRead = 16;
        TestOutcomes[kAnalogStatus] = 1;
        RunKinds |= 4;
        const std::string& revision =
            device.m_pRecord ? device.m_pRecord->m_revision : std::string();
        // The check for an empty text guards the look at its first character. A drive whose
        // revision begins with T gets ten more seconds on disc types 26, 27 and 43 before the
        // measuring mode is chosen.
        if (!revision.empty() && revision[0] == 'T' &&
            (DiscInfo.DiscType == 26 || DiscInfo.DiscType == 27 || DiscInfo.DiscType == 43))
            fw::WaitAndPumpMessages(10000);
        // Type 1 is the value CDVDDoc.cpp calls kCss. Such a disc gets no analog measuring mode,
        // and CDVDDoc::AddDriveAnalogSamples takes no jitter from it.
        if (CopyProtectionType() == 1)
            device.SetMeasureMode(false);
        else
            device.SetAnalogMeasureMode(8);
        device.Read10(start - firstTrackStart, 1);
        fw::WaitAndPumpMessages(6000);
    }
    ProgressPercent = 0;

    if (settings->CDTests != 0) DiscInfo.TestTime = int64_t(std::time(nullptr));
    if (settings->QS) DiscInfo.QuickScanUsed = 1;
    SetModifiedFlag(true);

    {
        // The count begins at the base rather than at 0, so that the count less AverageBase is the
        // number of samples in this run. A run from position 60 that has reached 90 is averaged
        // over 30.
        SampleRingGuard guard;
        block.ClearRing();
        block.SampleCount = AverageBase;
    }
    block.DataBuffer = device.m_pTransferBuffer;
    block.Device = &device;
    block.FirstTrackStart = firstTrackStart;
    block.Abort = 0;
    block.DiscKindCopy = DiscInfo.DiscKind;
    // From here the address counts from the first track, as in the positioning read above. The
    // subtraction is unsigned, so the start must not lie before that track.
    block.Lba -= firstTrackStart;
    block.MeasuredSectors = 0;
    block.QuickScanOn = uint32_t(settings->QS);
    block.DvdMode = dvd ? 1 : 0;
    block.CopyProtection = CopyProtectionType();
    FirstValue = 1;

    // The state and the alarm checks are set here, before the worker runs, so that the tick
    // never meets a result object another thread is changing.
    TestState = 0x100;
    EnableAnalogAlarms(false);
    EnableAnalogAlarms(true);

    WorkerHandle = StartAnalogReadWorker(&block);
    if (!WorkerHandle) {
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
        device.m_state = kStateReady;
        TestState = kStateReady;
        TestOutcomes[kAnalogStatus] = 0;
        return false;
    }
    return true;
}

// Takes the whole records waiting in the module, decodes and calibrates them, adds them to the
// running results and appends their points to the series. False means no handle, a failed queue
// query or less than one whole record, and TakeLastModuleRecords ends its loop on it.
bool CRVKDoc::ReadAnalogModule() {
    DocumentContext& context = GetDocumentContext();
    const intptr_t handle = context.ModuleHandle();
    if (!handle) return false;
    const auto settings = context.Settings();
    const bool dvd = MediaMode == kMediaDvd;
    const bool quickScan = settings && settings->QS;
    const int words = measure::ModuleRecordWords(context.ModuleVersion());
    // A word is two bytes: a record of 12 words takes 24, and while only 20 are waiting they stay
    // queued for a later call.
    const uint32_t recordBytes = 2 * uint32_t(words);

    uint32_t waiting = 0, status = 0;
    SI_HANDLE module = reinterpret_cast<SI_HANDLE>(handle);
    if (SI_CheckRXQueue(module, &waiting, &status) != SI_SUCCESS || waiting < recordBytes)
        return false;
    // Whole records only, as many as the buffer holds; the rest waits for the next second.
    const uint32_t want = measure::ModuleBytesToRead(waiting, words, sizeof ModuleReceiveBuffer);
    uint32_t got = 0;
    SI_Read(module, ModuleReceiveBuffer, want, &got);
    const size_t records = got / recordBytes;

    measure::ChannelCalibration calibration[measure::kModuleChannels];
    if (settings) {
        using namespace rvk::measure;
        // The entries follow the module's channel order: REF, I11 or I14, I3, BETA, FE, TE.
        // kSeries below repeats that order, and the two lists must stay in step because both are
        // indexed by the module's channel number.
        const size_t pairs[measure::kModuleChannels] = {
            dvd ? CalDvdREF : CalCdREF,   dvd ? CalDvdI14 : CalCdI11, dvd ? CalDvdI3 : CalCdI3,
            dvd ? CalDvdBETA : CalCdBETA, dvd ? CalDvdFE : CalCdFE,   dvd ? CalDvdTE : CalCdTE};
        for (int c = 0; c < measure::kModuleChannels; ++c)
            calibration[c] = {settings->Calibration[pairs[c]].gain,
                              settings->Calibration[pairs[c]].offset};
    }
    std::vector<measure::ModuleValues> values(records);
    for (size_t i = 0; i < records; ++i)
        values[i] = measure::DecodeModuleRecord(ModuleReceiveBuffer + i * recordBytes, words, dvd,
                                                quickScan, DiscInfo.DiscType, calibration);

    measure::AnalogPoints points;
    measure::AnalogTickOptions options;
    options.words = words;
    options.dvd = dvd;
    options.quickScan = quickScan;
    options.switchJ = context.SwitchJ();
    // The sums, the results, the record count and the first-value flag belong to the document and
    // carry over from one call to the next; only the points are new each time.
    measure::AddModuleRecords(values.data(), records,
                              {ChannelSums, AnalogResults, &ModuleRecordCount, &FirstValue},
                              options, &points);
    static const int kSeries[measure::kModuleChannels] = {kChannelRef,  kChannelI11, kChannelI3,
                                                          kChannelBeta, kChannelFe,  kChannelTe};
    for (int c = 0; c < measure::kModuleChannels; ++c)
        if (ChannelSeries[kSeries[c]] && !points.points[c].empty())
            ChannelSeries[kSeries[c]]->AppendPoints(points.points[c].data(),
                                                    points.points[c].size());
    if (AnalogValues) AnalogValues->SetItemValues(AnalogResults, kAnalogItems);
    return true;
}

// Sends one more request, gives the module its reply time and then reads until less than a whole
// record is left. Returns whether at least one read took place.
bool CRVKDoc::TakeLastModuleRecords() {
    if (!GetDocumentContext().ModuleHandle()) return false;
    // The samples asked for since the last second are still in the module, and a second may
    // have left whole records queued beyond the buffer: none of them may be lost.
    SendModuleRequest('G');
    fw::WaitAndPumpMessages(kModuleReplyMs);
    bool any = false;
    // Taken only after the wait, so that the ring is not locked during the 100 ms in which
    // messages are pumped.
    SampleRingGuard guard;
    while (ReadAnalogModule())
        any = true;
    return any;
}

// Checks the state, the range and the disc type, then has the drive scan the disc for focus and
// tracking errors. Unlike the analog test it starts no read worker here: StartBlankScan sets the
// scan going, and the tick collects the results in state 0x80.
bool CRVKDoc::StartBlankTest(uint32_t start, uint32_t stop) {
    DocumentContext& context = GetDocumentContext();
    TestThreadBlock& block = g_testThreadBlock;
    if (!m_pDevice) return false;
    CRVKDevice& device = *m_pDevice;
    {
        SampleRingGuard guard;
        block.BatchCount = 0;
    }
    block.Done = 0;
    ChannelSums[kChannelFe] = ChannelSums[kChannelTe] = 0;
    FirstValue = 1;
    // State 0 passes this check only to be refused with its own message below, so a scan can start
    // from states 1, 0x40 and 0x41.
    if (TestState != 0 && TestState != 1 && TestState != 0x40 && TestState != 0x41) {
        fw::AfxMessageBox("Drive Busy!");
        return false;
    }
    if (TestState == 0) {
        fw::AfxMessageBox("No Disc!");
        return false;
    }

    device.m_passStart = start;
    // A stop of 0 is the blank disc's capacity, its last lead-out minute of 4576 sectors.
    if (stop == 0 && AtipBuffer && AtipBuffer->m_pData)
        stop = uint32_t(AtipBuffer->m_pData[12]) * 4576;
    device.m_passEnd = stop;
    TestStartSector = start;
    const uint32_t length = stop > start ? stop - start : 0;
    device.m_testLength = length;
    block.Remaining = length;
    {
        SampleRingGuard guard;
        block.ClearRing();
    }
    if (device.m_pTransferBuffer)
        std::fill_n(device.m_pTransferBuffer, rvk::kTransferBufferSize, 0);

    if (MediaMode != kMediaDvd) {
        {
            SampleRingGuard guard;
            block.SampleCount = start / 4500;
        }
        AverageBase = start / 4500;
        // Absolute CD addresses begin 150 sectors, or two seconds, before logical block 0. A start
        // of 4650 becomes 4500, and anything below 150 becomes 0 instead of wrapping.
        const uint32_t first = start >= 150 ? start - 150 : 0;
        const uint32_t last = stop >= 150 ? stop - 150 : 0;
        if (last <= first || last - first < 4500) {
            fw::AfxMessageBox("Test length must be at least 1 minute (4500 sectors)");
            return false;
        }
        PadSeries(kScanChannels, AverageBase + 1);
        device.m_passLength = last - first;
        // Both states are set before the scan starts, so that a tick from then on finds 0x80 and
        // treats its data as blank scan results.
        device.m_state = 0x80;
        TestState = 0x80;
        TestsRun |= 8;
        SetModifiedFlag(true);
        device.StartBlankScan(first, last);
    } else {
        const uint8_t type = DiscInfo.DiscType;
        const char* refusal = type == 19 || type == 20
                                  ? "Cannot test DVD-RW\r\nSee instruction manual"
                              : type == 26 ? "Cannot test DVD+RW\r\nSee instruction manual"
                              : type == 43 ? "Cannot test DVD+R DL\r\nSee instruction manual"
                                           : nullptr;
        if (refusal) {
            fw::AfxMessageBox(refusal);
            return false;
        }
        const uint32_t last = stop > 0 ? stop - 1 : 0;
        // Two layers: the layer field of the physical format information is not 0.
        const bool twoLayers = ((DvdPhysicalFormat[4 + 2] >> 5) & 3) != 0;
        // The block length is the shortest range accepted and also the unit of the series
        // position: a start at 102400 is position 4 with one layer and position 2 with two.
        const uint32_t blockLength = twoLayers ? 51200 : 25600;
        {
            SampleRingGuard guard;
            block.SampleCount = start / blockLength;
        }
        AverageBase = start / blockLength;
        if (last <= start || last - start < blockLength) {
            fw::AfxMessageBox(twoLayers ? "Test length must be at least 51200 sectors"
                                        : "Test length must be at least 25600 sectors");
            return false;
        }
        PadSeries(kScanChannels, twoLayers ? AverageBase + 1 : AverageBase);
        device.m_passLength = blockLength;
        device.m_state = 0x80;
        TestState = 0x80;
        SetModifiedFlag(true);
        device.StartBlankScan(start, last);
        RunKinds |= 8;
    }

    // Reached only when neither branch has refused, so the outcome, the read speed and the test
    // time are written for a started scan alone.
    if (rvk::StatusOutput* status = context.Status()) status->SetPaneText(1, "BLANK TEST");
    context.ShowAnalog();
    EnableAnalogAlarms(false);
    EnableAnalogAlarms(true);
    TestOutcomes[kBlankStatus] = 1;
    DiscInfo.ReadSpeed = device.m_speedIndex;
    DiscInfo.TestTime = int64_t(std::time(nullptr));
    return true;
}

// Carries a running analog test on into another stretch of the disc. The ring, the sample count
// and the channel sums are left as they are, so the new samples continue the same series and
// averages.
bool CRVKDoc::StartAnalogSessionPass(uint32_t start, uint32_t remaining) {
    if (!m_pDevice || remaining == 0) return false;
    JoinTestWorker();
    CRVKDevice& device = *m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    const uint32_t firstTrackStart = TrackTable[0][DiscInfo.FirstTrack].Start;
    // Drops the part of a read that did not fill 25 sectors: 1260 becomes 1250.
    block.Done = block.Done / 25 * 25;
    block.Lba = start - firstTrackStart;
    block.Remaining = remaining;
    block.SectorsPerRead = std::min<uint32_t>(remaining, 25);
    block.PassReadSectors = 0;
    block.Abort = 0;
    device.SetAnalogMeasureMode(0);
    device.m_state = 0x100;
    WorkerHandle = StartAnalogReadWorker(&block);
    if (!WorkerHandle) {
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
        device.m_state = kStateReady;
        return false;
    }
    return true;
}

// Adds zero points to the series of the running test, for the sectors skipped between two
// sessions. The bit test catches an error test with or without signature check, 0x60 and 0x20; the
// analog test pads the same channels as at its start, and other states add nothing.
void CRVKDoc::PadSessionGap(uint32_t points) {
    if (TestState & 0x20)
        PadSeries(0x7Fu, points);
    else if (TestState == 0x100) {
        const DocumentContext& context = GetDocumentContext();
        const bool module = context.ModulePresent() && context.ModuleHandle() != 0;
        PadSeries(module ? kAnalogChannels : kDriveAnalogChannels, points);
    }
}
