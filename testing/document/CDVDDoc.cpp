/*
 * Runs the tests of a DVD on top of CRVKDoc and turns the drive's samples into chart series,
 * result tables and a grade. StartErrorTest resets the totals, fills the global test block and
 * starts a worker; the samples then collect in the block's ring. ProcessSamples empties that ring
 * on each tick and picks the treatment by TestState: error counts, blank scan or analog values.
 * Ring and counters are shared between threads, so a running test touches them under
 * SampleRingGuard. The block and the states must be complete before a worker starts, because the
 * worker and the tick rely on them from then on.
 */
#include "CDVDDoc.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

#include "CRVKDevice.h"
#include "CdCommands.h"
#include "DocumentContext.h"
#include "DvdErrorWorker.h"
#include "Grade.h"
#include "Messages.h"
#include "TestThreadBlock.h"
#include "ViewHint.h"
#include "framework/MessageBox.h"
#include "framework/Timers.h"
#include "framework/WorkerThread.h"

using rvk::DocumentContext;
using rvk::GetDocumentContext;
namespace fw = rvk::framework;
namespace measure = rvk::measure;

IMPLEMENT_DYNCREATE(CDVDDoc, CRVKDoc)

namespace {

// Three rows of seven: averages, peaks and totals, each in channel order. A channel's number added
// to the start of a row gives its item, and the seventh place of the first two rows holds UNCR and
// the grade.
const char* const kDvdErrorRateItemNames[measure::kDvdErrorRateItemCount] = {
    "Ave PI Bytes", "Ave PIE", "Ave PIF", "Ave PO Bytes", "Ave POE", "Ave POF", "UNCR",
    "Pk PI Bytes",  "Pk PIE",  "Pk PIF",  "Pk PO Bytes",  "Pk POE",  "Pk POF",  "GRADE A",
    "Tot PI Bytes", "Tot PIE", "Tot PIF", "Tot PO Bytes", "Tot POE", "Tot POF", ""};

// Minimum, average and maximum in rows of seven, so a channel's average lies 7 items after its
// minimum and its maximum 14 after.
const char* const kDvdAnalogItemNames[kAnalogItems] = {
    "Min REF", "Min MOD", "Min RES", "Min BETA", "Min FE", "Min TE", "Min JIT",
    "Ave REF", "Ave MOD", "Ave RES", "Ave BETA", "Ave FE", "Ave TE", "Ave JIT",
    "Max REF", "Max MOD", "Max RES", "Max BETA", "Max FE", "Max TE", "Max JIT",
};

constexpr uint32_t kErrorChannelMask = (1u << measure::kDvdErrorChannels) - 1;
// The blank scan of a DVD: one result per block, drawn as 98 points.
constexpr uint32_t kBlankBlockOneLayer = 25600, kBlankBlockTwoLayers = 51200;
constexpr int kBlankBlockPoints = 98;
// The drive's beta and jitter readings in percent.
constexpr float kDriveBetaPercent = 0.852f;
constexpr float kDriveJitterPercent = 0.061614297f;
// The reading falls as jitter rises, and 1024 stands for none: a reading of 900 is 124 below it
// and gives about 7.64 %.
constexpr float kDriveJitterZero = 1024;
// A recordable disc reads 2 % higher than a pressed one.
constexpr float kRecordableOffset = 2.0f;
constexpr uint8_t kLastPressedDiscType = 16;
constexpr uint8_t kCss = 1;

void Stop(const char* text) {
    fw::AfxMessageBox(text, fw::MB_ICONSTOP);
}

} // namespace

CDVDDoc::CDVDDoc() : CRVKDoc(false) {
    InitDocument();
}

int CDVDDoc::CreateChartData() {
    static const char* const shortNames[kChannelCount] = {"PIB",  "PIE",  "PIF", "POB", "POE",
                                                          "POF",  "UNCR", "REF", "MOD", "RES",
                                                          "BETA", "FE",   "TE",  "JIT"};
    static const char* const titles[kChannelCount] = {"PIB",
                                                      "PIE",
                                                      "PIF",
                                                      "POB",
                                                      "POE",
                                                      "POF",
                                                      "POFB",
                                                      "Reflectivity",
                                                      "I14",
                                                      "I3",
                                                      "Beta",
                                                      "Focus Error",
                                                      "Tracking Error",
                                                      "Jitter"};
    // One index runs through the names, the titles and the series, so both lists above must keep
    // the order of the channel numbers.
    for (int c = 0; c < kChannelCount; ++c) {
        ChannelShortNames[c] = shortNames[c];
        ChannelSeries[c] = std::make_unique<rvk::chartkit::QCDynData>(titles[c], shortNames[c],
                                                                      measure::kDvdSeriesPoints);
    }
    ErrorRates = std::make_unique<rvk::chartkit::QCResultData>(
        "Error Rates",
        std::vector<std::string>(kDvdErrorRateItemNames,
                                 kDvdErrorRateItemNames + measure::kDvdErrorRateItemCount));
    AnalogValues = std::make_unique<rvk::chartkit::QCResultData>(
        "Analog Values",
        std::vector<std::string>(kDvdAnalogItemNames, kDvdAnalogItemNames + kAnalogItems));
    CreateBuffers();
    std::memset(ErrorRateResults, 0, sizeof ErrorRateResults);
    return 1;
}

void CDVDDoc::InitDocument() {
    RunTable.clear();
    OpenDeviceOrDisable();
    if (m_pDevice) m_pDevice->SetDataMode();
    DocumentContext& context = GetDocumentContext();

    TestState = 0;
    SafeDiscFound = 0;
    // A disc reported to a view that closed since is read by this document.
    NewDiscPosted = 0;
    BecomeCurrent();
    RunKinds = 0;
    g_testThreadBlock.ClearRing();
    std::memset(AnalogResults, 0, sizeof AnalogResults);
    context.SetActiveDocument(this);

    // No serial poll: the DVD test does not use the analyzer's serial link.
    if (context.AnalyzerCount() != 0 && !context.BusyFlag()) {
        // Each pair joins the member that receives the timer's id with its period: the disc is
        // polled twice a second, the samples are taken once a second. An id of 0 means that no
        // timer was granted.
        for (auto [timer, period] : {std::pair{&DiscPollTimer, 500u}, {&SampleTimer, 1000u}}) {
            *timer = fw::SetTimer(period, &CRVKDoc::TimerProc);
            if (*timer == 0)
                fw::AfxMessageBox("Too many clocks or timers!",
                                  fw::MB_OKCANCEL | fw::MB_ICONEXCLAMATION);
        }
    }
}

// Mode 1 clears the results of the runs but keeps what is known about the disc; other modes clear
// both. Only modes 0 and 1 tell the views, so after another mode the caller has to refresh them.
void CDVDDoc::ClearData(int mode) {
    RunKinds = 0;
    DiscId.clear();
    FilePath.clear();
    MeasureKind = 0;
    ClearRunCounters();
    LoadedFromFile = 0;
    ModuleData = 0;
    // Nothing of the last run pairs with or merges into the next.
    Points = measure::DvdPointState{};
    std::fill(std::begin(PreviousUncr), std::end(PreviousUncr), 0.0f);
    UncrCarry = 0;
    UncrMerge = false;

    if (mode != 1) {
        DiscInfo.Clear();
        std::memset(TestOutcomes, 0, sizeof TestOutcomes);
        IsoLevel1 = IsoCompliant = 0;
        IsoKindsFound = 0;
        for (IsoError& e : IsoErrorList)
            e = IsoError{};
        std::memset(DvdPhysicalFormat, 0, sizeof DvdPhysicalFormat);
        std::memset(DvdCopyright, 0, sizeof DvdCopyright);
        std::memset(DvdManufacturer, 0, sizeof DvdManufacturer);
        std::memset(DvdDiscInformation, 0, sizeof DvdDiscInformation);
        std::memset(DvdTrackInformation, 0, sizeof DvdTrackInformation);
        Layer0End = DataAreaStart = DataAreaEnd = 0;
    }

    // The descriptors keep their memory and only their 2048 bytes are zeroed, in every mode.
    for (auto& descriptor : VolumeDescriptors)
        if (descriptor && descriptor->m_pData) std::memset(descriptor->m_pData, 0, 2048);
    ResetResults(measure::kDvdErrorRateItemCount);

    if (mode == 0)
        UpdateAllViews(nullptr, HINT_DISC_INFO | HINT_CLEAR_GRAPHS | HINT_CONTROLS);
    else if (mode == 1)
        UpdateAllViews(nullptr, HINT_CLEAR_GRAPHS | HINT_GRADE);
}

// Any value but 0 counts as more than one layer: a byte of 0x20 gives 1 and so true. The added 4
// skips the header in front of the format information.
bool CDVDDoc::TwoLayers() const {
    // Byte 2 of the physical format information, bits 5-6: the number of layers less one.
    return ((DvdPhysicalFormat[4 + 2] >> 5) & 3) != 0;
}

// Starts an error run of exactly one kind, since MeasureKind is compared as a whole and not bit by
// bit. The channels of that kind start afresh while the other kind's results stay, so two runs in
// turn fill the whole table.
bool CDVDDoc::StartErrorTest(uint32_t start, uint32_t stop) {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    const uint32_t kind = MeasureKind;
    // A stop at or before the start would wrap the length.
    if (!m_pDevice || !settings || stop <= start ||
        (kind != measure::kRunSum1 && kind != measure::kRunSum8))
        return false;
    JoinTestWorker();
    CRVKDevice& device = *m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;

    // DVD sectors are read in 2048-byte blocks: the audio blocks the drive object was opened
    // with would overrun the transfer buffer with every read.
    device.SetDataMode();
    // Done before any total or series changes, so a drive that refuses the mode leaves the results
    // of the earlier run in place.
    if (const ScsiResult r = device.SetMeasureMode(kind == measure::kRunSum1); r != SCSI_OK) {
        rvk::CdCommands::ShowSenseText(r, fw::MB_ICONSTOP);
        return false;
    }

    const uint32_t length = stop - start;
    // The start counted in points. The padding, Points.pointIndex and SampleCount all take this
    // number and must agree, or the samples would be drawn and averaged from different places.
    const uint32_t first = start / measure::kDvdPointSectors;
    device.m_testLength = length;
    block.Done = 0;
    TestStartSector = start;
    TestSeconds = length / measure::kDvdPointSectors;

    // Every series of the run starts at the start's point, whatever ran before; the UNCR
    // points of an earlier error run, of either kind, merge point by point with this one's.
    UncrMerge = (RunKinds & measure::kRunErrorTests) != 0;
    std::fill(std::begin(PreviousUncr), std::end(PreviousUncr), 0.0f);
    UncrCarry = 0;
    auto& uncr = ChannelSeries[measure::kDvdUncrChannel];
    if (UncrMerge && uncr) {
        // The earlier points have to be copied out here, because the loop below resets the UNCR
        // series.
        uncr->ReadPoints(PreviousUncr, measure::kDvdSeriesPoints);
        UncrCarry = ErrorRateResults[measure::kDvdUncr];
    }
    const uint32_t channels = measure::DvdKindChannels(kind);
    for (int c = 0; c < measure::kDvdErrorChannels; ++c) {
        if (!(channels >> c & 1) || !ChannelSeries[c]) continue;
        ChannelSeries[c]->Reset();
        // For UNCR only the series is reset. Its places in the first two rows hold the UNCR result
        // and the grade, which are not an average and a peak to be cleared.
        if (c == measure::kDvdUncrChannel) continue;
        ErrorRateResults[measure::kDvdAve + c] = 0;
        ErrorRateResults[measure::kDvdPeak + c] = 0;
        ErrorRateResults[measure::kDvdTotal + c] = 0;
    }
    PadSeries(channels & kErrorChannelMask, first);
    // The other kind's series of a first run line up with this run's too.
    if (!UncrMerge)
        for (int c = 0; c < measure::kDvdUncrChannel; ++c)
            if (!(channels >> c & 1) && ChannelSeries[c] &&
                ChannelSeries[c]->GetPointCount() < first)
                PadSeries(1u << c, first - uint32_t(ChannelSeries[c]->GetPointCount()));
    std::memset(ChannelSums, 0, sizeof ChannelSums);
    Points = measure::DvdPointState{};
    Points.pointIndex = first;
    if (ErrorRates) ErrorRates->SetItemValues(ErrorRateResults, measure::kDvdErrorRateItemCount);
    // Must come after UncrMerge has been worked out: with this run's kind already entered, a first
    // run would look like a second one and merge.
    RunKinds |= kind;

    QsFillCount = 0;
    {
        SampleRingGuard guard;
        block.BatchCount = 0;
        block.SampleCount = first;
        block.ClearRing();
    }
    block.Lba = start;
    block.Remaining = length;
    block.SectorsPerRead = std::min(measure::kDvdMaxSectorsPerRead, length);
    block.MeasuredSectors = 0;
    block.QuickScanOn = uint32_t(settings->QS);
    block.MeasureKind = kind;
    block.Device = &device;
    block.DataBuffer = device.m_pTransferBuffer;
    block.ModuleHandleCopy = context.ModuleHandle();
    block.Abort = 0;
    block.ValidateSignature = uint32_t(settings->DoSignatureTest);
    block.SessionPass = device.m_session;
    block.VerifyResult = 0;

    SelectReadSpeed();
    if (settings->QS) DiscInfo.QuickScanUsed = 1;
    // The engine of a validating run replaces any earlier one; the expected signature is the
    // one the document holds.
    if (settings->DoSignatureTest && device.m_session == 0)
        block.Signature = context.CreateTestSignature(*this);
    else if (!settings->DoSignatureTest)
        block.Signature = nullptr;

    // Both values contain bit 0x20, by which ProcessSamples and PadSessionGap recognise an error
    // test; the further 0x40 marks signature checking. The device's state is 0x20 either way.
    TestState = settings->DoSignatureTest ? 0x60 : 0x20;
    device.m_state = 0x20;
    WorkerHandle = StartDvdErrorWorker(&block);
    if (!WorkerHandle) {
        // The block lets go of the signature before the context deletes it, so no pointer to a
        // deleted engine stays behind.
        Stop("Cannot start thread");
        device.m_state = kStateReady;
        TestState = kStateReady;
        block.Signature = nullptr;
        context.DeleteTestSignature();
        return false;
    }
    DiscInfo.TestTime = int64_t(std::time(nullptr));
    TestOutcomes[kErrorTestStatus] = 1;
    SetModifiedFlag(true);
    return true;
}

// Handles one tick: reads the batch under the guard, feeds it to the series and the results, marks
// it as taken and finishes in EndTick. An early return skips both last steps, so the batch stays
// in the ring for a later tick.
void CDVDDoc::ProcessSamples() {
    DocumentContext& context = GetDocumentContext();
    TestThreadBlock& block = g_testThreadBlock;
    bool passDone = false, requestModule = false;
    {
        // Held in an optional so that the lock can be given up before the scope ends;
        // TakeModuleSecond receives it by reference.
        std::optional<SampleRingGuard> guard(std::in_place);
        const uint32_t n = block.BatchCount;
        if (TestState & 0x20) {
            // Once the worker has ended every sample is in: a held one is drawn alone.
            const bool drain = !WorkerHandle || !WorkerHandle->IsRunning();
            if (n == 0 && !(drain && Points.pendingHeld)) return;
            const uint32_t kind = MeasureKind;
            const bool quickScan = block.QuickScanOn != 0;
            // The same batch is used twice: here it becomes points for the chart, and
            // AddDvdErrorBatch below adds it to the averages, peaks and totals. Without an earlier
            // run to merge, a null pointer is passed for the UNCR points.
            measure::PairDvdSamples(block.Ring, n, kind, quickScan, drain,
                                    UncrMerge ? PreviousUncr : nullptr, &Points, &m_tickPoints);
            const uint32_t channels = measure::DvdKindChannels(kind);
            for (int c = 0; c < measure::kDvdErrorChannels; ++c)
                if ((channels >> c & 1) && ChannelSeries[c])
                    ChannelSeries[c]->AppendPoints(m_tickPoints.points[c].data(),
                                                   m_tickPoints.count);
            const uint32_t divisor =
                measure::DvdAverageDivisor(quickScan, block.MeasuredSectors, block.SampleCount,
                                           TestStartSector / measure::kDvdPointSectors);
            measure::AddDvdErrorBatch(block.Ring, n, kind, divisor,
                                      {ChannelSums, ErrorRateResults, UncrCarry, UncrMerge});
            if (ErrorRates)
                ErrorRates->SetItemValues(ErrorRateResults, measure::kDvdErrorRateItemCount);
        } else if (TestState == 0x80) {
            passDone = ProcessBlankScan(TwoLayers() ? kBlankBlockTwoLayers : kBlankBlockOneLayer,
                                        kBlankBlockPoints);
        } else if (TestState == 0x100) {
            if (n == 0) return;
            if (context.ModulePresent()) {
                if (!TakeModuleSecond(guard)) return;
                requestModule = true;
            }
            AddDriveAnalogSamples(n);
        }
        TakeBatch();
    }
    // Called after the block above has closed, so the ring is no longer locked.
    EndTick(passDone, requestModule);
}

// Turns the drive's beta and jitter readings into calibrated percentages. Beta is left to
// ReadAnalogModule when the module is present. The caller must hold the ring guard, as the batch
// is read in place.
void CDVDDoc::AddDriveAnalogSamples(uint32_t n) {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    TestThreadBlock& block = g_testThreadBlock;
    const bool module = context.ModulePresent();
    const bool quickScan = block.QuickScanOn != 0;
    // A quick scan measures only part of the range, so each value is drawn several times to keep
    // the chart in step with the disc: with three copies a sample gives four points.
    const size_t copies = quickScan ? measure::kDvdQuickScanCopies + 1 : 1;
    const float recordable = DiscInfo.DiscType > kLastPressedDiscType ? kRecordableOffset : 0.0f;
    measure::CalibrationPair beta, jitter;
    if (settings) {
        beta = settings->Calibration[measure::CalDvdBETA];
        jitter = settings->Calibration[measure::CalDvdJITTER];
    }
    const bool jitterRead = CopyProtectionType() != kCss;
    // The flag lets the first value replace whatever the minimum held, since a cleared 0 would
    // otherwise stay the smallest. The offset of 2 * 7 leads from the minimum to the maximum.
    auto take = [&](int channel, int minItem, float v) {
        float& minimum = AnalogResults[minItem];
        if (FirstValue || v < minimum) minimum = v;
        AnalogResults[minItem + 2 * 7] = std::max(AnalogResults[minItem + 2 * 7], v);
        ChannelSums[channel] += v;
        if (ChannelSeries[channel])
            for (size_t k = 0; k < copies; ++k)
                ChannelSeries[channel]->AppendPoint(v);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const float* s = block.Ring[i].Value;
        if (!module)
            take(kChannelBeta, kMinBeta,
                 s[kChannelBeta] * kDriveBetaPercent * beta.gain + beta.offset + recordable);
        if (jitterRead) {
            // A reading of 1050 lies 26 above the zero point and gives about -1.6 %. With gain 1
            // and offset 0 a recordable disc ends at 0.4 %, while a pressed one is raised to 0
            // below.
            const float v =
                (kDriveJitterZero - s[kChannelJitter]) * kDriveJitterPercent * jitter.gain +
                jitter.offset + recordable;
            take(kChannelJitter, kMinJit, std::max(v, 0.0f));
            FirstValue = 0;
        }
    }
    FirstValue = 0;
    // A quick scan counts the points it really measured, a full run the samples since its base:
    // 130 less 100 gives 30. At 0 the averages stay as they are, which also avoids a division by
    // zero.
    uint32_t count = 0;
    if (quickScan && block.MeasuredSectors != 0)
        count = block.MeasuredSectors / measure::kDvdPointSectors;
    else if (block.SampleCount != 0 && block.SampleCount > AverageBase)
        count = block.SampleCount - AverageBase;
    if (count != 0) {
        AnalogResults[kMinJit + 7] = ChannelSums[kChannelJitter] / float(count);
        if (!module) AnalogResults[kMinBeta + 7] = ChannelSums[kChannelBeta] / float(count);
    }
    if (AnalogValues) AnalogValues->SetItemValues(AnalogResults, kAnalogItems);
}

void CDVDDoc::ComputeGrade() {
    measure::DvdGradeInputs in{};
    in.errorRates = ErrorRateResults;
    in.analogResults = AnalogResults;
    // The analog rules need both an analog run and at least one module record; the drive's own
    // values do not bring them in.
    in.analogRules = (RunKinds & measure::kRunAnalog) && ModuleRecordCount != 0;
    in.levelRules = GetDocumentContext().ModulePresent() || ModuleData != 0;
    // The number of layers less one in the physical format information.
    in.twoLayers = ((DvdPhysicalFormat[4 + 2] >> 5) & 3) == 1;
    ErrorRateResults[measure::kDvdGrade] = float(measure::ComputeDvdGrade(in));
    if (ErrorRates)
        ErrorRates->SetItemValue(measure::kDvdGrade, ErrorRateResults[measure::kDvdGrade]);
}

void CDVDDoc::EvaluateAlarms() {
    EvaluateAlarmStates(measure::kDvdErrorRateItemCount - 1);
}

bool CDVDDoc::OnOpenDocument(const std::string& pathName) {
    return CDocument::OnOpenDocument(pathName);
}

// The base call comes last, since closing may delete a document of this style, and then no member
// may be touched.
void CDVDDoc::OnCloseDocument() {
    RunTable.clear();
    CRVKDoc::OnCloseDocument();
}
