#pragma once
// The CD test document: everything known about the disc in the analyzer drive and about the
// tests run on it. Views, tools and exports read and write these fields directly.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AlignedBuffer.h"
#include "CdText.h"
#include "DiscInfoBlock.h"
#include "DiscToolRecords.h"
#include "SampleRecord.h"
#include "ScsiResult.h"
#include "SessionEntry.h"
#include "TestThreadBlock.h"
#include "TrackEntry.h"
#include "chartkit/QCDynData.h"
#include "chartkit/QCResultData.h"
#include "framework/CDocument.h"

class CRVKDevice;

namespace rvk {
class DocumentIsrcTable;
class TestEndReceiver;
} // namespace rvk
namespace rvk::framework {
class WorkerThread;
} // namespace rvk::framework
namespace rvk::logs {
struct SampleLog;
} // namespace rvk::logs

inline constexpr int kErrorRateItems = 24;
inline constexpr int kAnalogItems = 21;

// Outcome words, in their saved order.
enum Outcome : int {
    kErrorTestStatus = 0,
    kIsoChecked,
    kPostgapMeasured,
    kSkewMeasured,
    kVerifyStatus,
    kAnalogStatus,
    kBlankStatus,
    kOutcomeCount,
};

// Result items of "Analog Values" that other code names.
enum AnalogItem : int {
    kMinRef = 0,
    kMinI11,
    kMinI3,
    kMinBeta,
    kMinFe,
    kMinTe,
    kMinJit,
    kAveRef,
    kAveFe = 11,
    kAveTe,
    kMaxRef = 14,
    kMaxI11,
    kMaxI3,
    kMaxBeta,
    kMaxFe,
    kMaxTe,
    kMaxJit,
};

class CRVKDoc : public rvk::framework::CDocument {
    DECLARE_DYNCREATE(CRVKDoc)

public:
    CRVKDoc();
    ~CRVKDoc() override;

    // New operations, in their slot order; those of later stages join them.
    virtual int CreateChartData();
    // The once-a-second tick of a running test: the batch of samples into the series and the
    // statistics, the progress, the grade and the views.
    virtual void ProcessSamples();
    virtual void ClearData(int mode);
    // The grade A..F (0..4) of the results so far into the GRADE item.
    virtual void ComputeGrade();
    virtual void InitDocument();
    // The stored test as a new line of the Lotus worksheet log.
    virtual void AppendWk1();
    // The stored test as a new row of the workbook log's sheet.
    virtual void AppendXls();
    // The summary line of the text log (CSVType on), else the per-sample file beside the test
    // file. rows: the most points of the BLER, BETA and FE series; betaRows, feRows: theirs.
    virtual void WriteTextResults(int rows, int betaRows, int feRows);
    // The alarm marks of the result objects into the alarm flags and the test statuses.
    virtual void EvaluateAlarms();

    // The error-rate test of one pass over start..stop (absolute sectors, as StartAt/StopAt):
    // the series, the parameter block, the start byte, the drive reserved and both workers.
    // Each start is true when its pass runs.
    bool StartCircTest(uint32_t start, uint32_t stop);
    // The analog test over start..stop: the module's records, on DVD also the drive's beta and
    // jitter, while the analog worker reads.
    bool StartAnalogTest(uint32_t start, uint32_t stop);
    // The blank test: the drive's focus and tracking scan of a blank disc; a stop of 0 is the
    // disc's capacity.
    bool StartBlankTest(uint32_t start, uint32_t stop);
    // The later passes of a test. The analog test's pass over a later session: from start,
    // remaining sectors, the worker alone (the module and the drive are set already).
    bool StartAnalogSessionPass(uint32_t start, uint32_t remaining);
    // The audio part of a mixed-mode disc, start..stop: the read worker alone, the analyzer's
    // stream and its receiver going on from the data part.
    bool StartMixedAudioPass(uint32_t start, uint32_t stop);
    // Appends zero points to the series of the channels (bit c: channel c).
    void PadSeries(uint32_t channels, uint32_t points);
    // The points of the gap before a later session, in the running test's series: the
    // error-rate ones, or the analog ones (BETA and JITTER alone without the module).
    void PadSessionGap(uint32_t points);
    // Records the analyzer sends after a test's last pass ended: they belong to no pass.
    void DropSamples();
    // The module's waiting records into the analog results and series, with the ring lock
    // held; false when not one whole record waited.
    bool ReadAnalogModule();
    // The end of an analog test: the module's last records asked for and all of them read;
    // false when none came.
    bool TakeLastModuleRecords();
    // One request byte to the USB analog module, when there is one.
    void SendModuleRequest(char request);

    // Waits for the last test's read worker, told to end, and lets its handle go: a test that
    // Stop ended while the worker ran on never shares the parameter block with the next one.
    void JoinTestWorker();

    bool OpenDevice();

    // Disc identification: the whole read of a newly loaded disc and its steps.
    void ReadDiscInfo();
    // False when the session's A0, A1 and A2 entries are not all there: nothing was read.
    bool ParseToc(int session);
    bool ParseCdText();
    // Decodes the CD-Text packs of a READ TOC format 5 reply of which `available` bytes were
    // asked for.
    void DecodeCdText(const uint8_t* data, uint32_t available);
    void ClassifyDisc();
    bool LookupAtipManufacturer();
    // True when a failed table-of-contents read is that of a blank disc (its ATIP reads).
    bool IsBlankDisc(ScsiResult tocResult);
    bool ReadDvdMediaId();
    bool DetectFileSystem();
    uint8_t DetectRecordMode();
    void DetectDvdVideo();
    static int BcdToBin(uint8_t b);
    void SelectReadSpeed();
    void SetCircAlarmLimits();
    void SetDvdAlarmLimits();
    void SetAnalogAlarmLimits();
    // Switches the alarm checks of "Analog Values" off, or on for the running blank (0x80) or
    // analog (0x100) test.
    void EnableAnalogAlarms(bool on);
    // The alarm checks of "Analog Values" for the tests the data hold (TestsRun, ModuleData):
    // after ClearData and when data are loaded.
    void SetAnalogAlarmChecks();

    // The one callback of the three document timers; works on TimerDocument.
    static void TimerProc(uintptr_t timerId);

    void DeleteContents() override;
    void OnCloseDocument() override;
    // The test file: stores the document, or loads a file whole (a refused file changes
    // nothing). A store is followed by the result logs once the file is in place.
    void Serialize(rvk::framework::CArchive& ar) override;
    bool OnSaveDocument(const std::string& pathName) override;
    // At the end of a test: names and saves the test file (or leaves the name to the operator's
    // Save As); false after "Cannot Create File". Then prints the results chosen for
    // automatic printing, one view after the other.
    bool SaveTestData();
    bool AutoPrintResults();

    // Device and state
    CRVKDevice* m_pDevice = nullptr;
    uint32_t TestState = 0;
    uintptr_t PollByteTimer = 0, DiscPollTimer = 0, SampleTimer = 0;
    uint32_t Closing = 0;
    // The running test's read worker.
    std::shared_ptr<rvk::framework::WorkerThread> WorkerHandle;
    // Where the drive posts the workers' end messages, for the test views.
    std::unique_ptr<rvk::TestEndReceiver> EndReceiver;

    // Disc identification
    DiscInfoBlock DiscInfo;
    TrackTableRows TrackTable;
    SessionEntry SessionTable[kTableSessions];
    std::string DiscId;
    uint32_t SafeDiscFound = 0;
    std::unique_ptr<AlignedBuffer> VolumeDescriptors[4];
    std::unique_ptr<AlignedBuffer> TocBuffer;
    std::unique_ptr<AlignedBuffer> AtipBuffer;
    uint8_t DvdPhysicalFormat[20] = {};
    uint8_t DvdCopyright[8] = {}; // READ DVD STRUCTURE format 1
    // The disc's copy-protection system: 0 none, 1 CSS, 2 CPRM; 0 for a CD.
    uint8_t CopyProtectionType() const;
    uint8_t DvdManufacturer[8] = {};
    uint8_t DvdDiscInformation[36] = {};
    uint8_t DvdTrackInformation[kTableSessions][36] = {};
    uint32_t Layer0End = 0, DataAreaStart = 0, DataAreaEnd = 0;

    // CD-Text, indexed by track (0 = the album).
    std::array<std::string, kCdTextTracks> CdTextTitle, CdTextPerformer, CdTextGenre,
        CdTextComposer, CdTextSongwriter, CdTextArranger;

    // Test range and progress
    uint32_t StartAt = 0, StopAt = 0;
    uint32_t TestStartSector = 0;
    uint32_t TestSeconds = 0;
    float ProgressPercent = 0;
    uint32_t CalPassCount = 0, AnalogPageBuilt = 0;
    // The end of a test in progress: 1 while its pass is collected, 2 while it is saved,
    // printed and sorted. The disc poll waits meanwhile (the drive is ready, but the test has
    // not ended), and records that still come are dropped once the pass is collected.
    uint32_t TestEnding = 0;
    // A speed index the settings took, for the disc poll to send once it finds the drive
    // ready and idle; -1: none waits.
    int PendingSpeed = -1;
    // The audio part of this mixed-mode test has been run; StartTest clears it.
    uint32_t AudioPassDone = 0;

    // Chart data
    std::unique_ptr<rvk::chartkit::QCDynData> ChannelSeries[kChannelCount];
    std::string ChannelShortNames[kChannelCount];
    std::unique_ptr<rvk::chartkit::QCResultData> ErrorRates;
    std::unique_ptr<rvk::chartkit::QCResultData> AnalogValues;

    // Statistics
    float ChannelSums[kChannelCount] = {};
    float WindowSums[7] = {};
    float WindowAverages[7] = {};
    uint32_t WindowCount = 0, AverageBase = 0, QsFillCount = 0;
    uint32_t ModuleRecordCount = 0;
    uint8_t ModuleReceiveBuffer[256] = {};

    // Results
    float ErrorRateResults[kErrorRateItems] = {};
    float AnalogResults[kAnalogItems] = {};
    uint32_t ErrorAlarmFlags[kErrorRateItems] = {};
    uint32_t AnalogAlarmFlags[kAnalogItems] = {};

    // Outcomes and flags
    uint32_t TestOutcomes[kOutcomeCount] = {};
    uint8_t IsoLevel1 = 0, IsoCompliant = 0;
    IsoError IsoErrorList[kIsoErrorCount] = {};
    // Bit k: the last check found a violation of kind k (the list wraps and zeroes to kind 0).
    uint32_t IsoKindsFound = 0;
    uint32_t BadBlockRing[kBadBlockCount] = {};
    uint32_t TestsRun = 0;
    uint32_t RunKinds = 0, MeasureKind = 0;
    uint32_t ModuleData = 0;
    uint32_t LoadedFromFile = 0;

    // Texts
    std::string FilePath, FileAnalyzerId;
    // The analog module's version in the file loaded, stored back with it; a live test stores
    // the application's.
    float FileModuleVersion = 0;
    std::string DiscSignature;

protected:
    // The rows the logs write after the next save: the most points, BETA's and FE's.
    void SetLogRows(int rows, int betaRows, int feRows);
    // Runs InitDocument only when init is set (the DVD document runs its own).
    explicit CRVKDoc(bool init);
    // The blank test's second: the new blocks of the scan, each of blockSectors and drawn as
    // pointsPerBlock points of FE and TE; true when the pass is complete.
    bool ProcessBlankScan(uint32_t blockSectors, int pointsPerBlock);
    // Opens the analyzer drive when there is one; when it fails, says so and leaves the
    // document without drive and timers.
    void OpenDeviceOrDisable();
    // The chart data made, the document the current one and the timers', no file or disc.
    void BecomeCurrent();
    // The document's aligned buffers: TOC, ATIP and the four volume descriptors.
    void CreateBuffers();
    // The alarm marks of the first errorItems "Error Rates" items, each into its flag, and of
    // the blank and analog items into theirs; the three test statuses from them.
    void EvaluateAlarmStates(int errorItems);
    // The run's counters from the last test: sample count, progress, length, module records,
    // the frame's blank-test choice; the expected signature from the frame's.
    void ClearRunCounters();
    // The analog test's module records of a second, the ring's lock held: false when none came
    // (the lock then let go and the next ones asked for: the tick ends).
    bool TakeModuleSecond(std::optional<SampleRingGuard>& guard);
    // The results, their alarm flags and sums zeroed, the result objects (of errorItems error
    // items) refreshed with the analog limits and checks of no test, the series emptied.
    void ResetResults(int errorItems);
    // The end of a tick, the ring's lock held: the batch taken, the progress.
    void TakeBatch();
    // The end of a tick after the lock: the module's next records asked for, a blank pass's
    // end posted, the grade.
    void EndTick(bool passDone, bool requestModule);
    // The per-sample file's path beside the test file, its rows of the channel series and
    // whether BETA and JITTER have a point a row; the caller gives the form.
    void FillSampleLog(rvk::logs::SampleLog& log, int rows, int betaRows) const;

private:
    // The DVD form of ParseToc: from the disc information, the profile, the physical format and
    // the session's track information.
    bool ParseDvdToc(int session);
    // The default range, through the main test view when there is one.
    void SetTestRange(uint32_t start, uint32_t stop);
    void RunDiscInfoDialog();

    // The decoded CD-Text, stored where it gave a text.
    void StoreCdText(const rvk::disc::CdText& text);
    void Construct();
    void EmptyCdText();

    // The test file's value of the document, and a loaded one applied to it whole.
    void StoreTestFile(rvk::framework::CArchive& ar);
    void LoadTestFile(rvk::framework::CArchive& ar);
    // The last store's point counts for the result logs: the most of BLER, BETA and FE, then
    // BETA's, then FE's.
    int m_logRows[3] = {};

    // The track table as the document gives it to its drive.
    std::unique_ptr<rvk::DocumentIsrcTable> m_isrcTable;
};

// The document whose timers the shared timer callback serves.
extern CRVKDoc* TimerDocument;
// Set when a new disc was reported, until the disc has been read.
extern uint32_t NewDiscPosted;
extern uint32_t FirstValue;
class CSha;
extern CSha* TestShaDialog;

// The CD test speeds by speed index, as the printed pages name them.
extern int CdTestSpeeds[6];

// Item names of the two result objects, in item order.
extern const char* const ErrorRateItemNames[kErrorRateItems];
extern const char* const AnalogItemNames[kAnalogItems];
