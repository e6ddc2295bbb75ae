/*
 * Connects a CD test document to one analyzer drive and keeps it running from three timers that
 * share one callback. InitDocument opens the drive, makes the series and buffers, publishes the
 * document and starts the timers last, because the callback finds the document through
 * TimerDocument. The disc poll turns the drive's report into TestState, and the sample tick reads
 * TestState to decide whether waiting samples are processed. ClearData empties the results, with
 * or without the disc identification. On closing, the device is deleted only after the data has
 * been cleared, since clearing still uses it.
 */
#include "CRVKDoc.h"

#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "DocumentContext.h"
#include "DocumentIsrcTable.h"
#include "MainViewLink.h"
#include "MediaMode.h"
#include "Messages.h"
#include "TestEndReceiver.h"
#include "TestThreadBlock.h"
#include "ViewHint.h"
#include "framework/MessageBox.h"
#include "framework/Timers.h"

#include <cstdio>
#include <cstring>

using rvk::DocumentContext;
using rvk::GetDocumentContext;
using rvk::framework::CDocument;
namespace fw = rvk::framework;

IMPLEMENT_DYNCREATE(CRVKDoc, CDocument)

CRVKDoc* TimerDocument = nullptr;
uint32_t NewDiscPosted = 0;
uint32_t FirstValue = 0;
CSha* TestShaDialog = nullptr;
int CdTestSpeeds[6] = {1, 2, 4, 8, 20, 40};

// Three groups of eight: seven channel values in the same order, then a total or the grade.
// Channel c is therefore at c, 8 + c and 16 + c; E21 is channel 2, so its peak is item 10.
const char* const ErrorRateItemNames[kErrorRateItems] = {
    "Ave BLER", "Ave E11", "Ave E21", "Ave E31", "Ave E12", "Ave E22", "Ave E32", "Tot E22",
    "Pk BLER",  "Pk E11",  "Pk E21",  "Pk E31",  "Pk E12",  "Pk E22",  "Pk E32",  "Tot E32",
    "10 BLER",  "10 E11",  "10 E21",  "10 E31",  "10 E12",  "10 E22",  "10 E32",  "GRADE A",
};

// Three groups of seven in one fixed order, so Ave FE is 7 + 4 = 11, the value of kAveFe. The
// AnalogItem constants depend on these positions and have to change with them.
const char* const AnalogItemNames[kAnalogItems] = {
    "Min REF", "Min I11", "Min I3", "Min BETA", "Min FE", "Min TE", "Min JIT",
    "Ave REF", "Ave I11", "Ave I3", "Ave BETA", "Ave FE", "Ave TE", "Ave JIT",
    "Max REF", "Max I11", "Max I3", "Max BETA", "Max FE", "Max TE", "Max JIT",
};

namespace {

// The stop icon that refusals and failures carry.
void Stop(const char* text) {
    fw::AfxMessageBox(text, fw::MB_ICONSTOP);
}

} // namespace

CRVKDoc::CRVKDoc() : CRVKDoc(true) {}

CRVKDoc::CRVKDoc(bool init) {
    Construct();
    // A virtual call made here reaches this class's InitDocument even while a derived document is
    // being built. A derived class therefore passes false and calls its own version from its own
    // constructor.
    if (init) InitDocument();
    Closing = 0;
}

void CRVKDoc::Construct() {
    // Has to exist before InitDocument runs, because OpenDevice hands the device a raw pointer to
    // it.
    m_isrcTable = std::make_unique<rvk::DocumentIsrcTable>(*this);
    EndReceiver = std::make_unique<rvk::TestEndReceiver>();
    DiscInfo.TestTime = 0;
    StartAt = StopAt = 0;
    CalPassCount = 0;
}

CRVKDoc::~CRVKDoc() {
    DocumentContext& context = GetDocumentContext();
    context.SetActiveDocument(nullptr);
    // The series, buffers and result objects go with their owners.
    if (context.CurrentDocument() == this) context.CurrentDocument() = nullptr;
}

// Replaces every series and both result objects, so raw pointers to the earlier ones are invalid
// after a second call.
int CRVKDoc::CreateChartData() {
    // Indexed directly by channel number, so this order must follow the channel constants, unlike
    // the table below.
    static const char* const shortNames[kChannelCount] = {"BLER", "E11", "E21", "E31", "E12",
                                                          "E22",  "E32", "REF", "MOD", "RES",
                                                          "BETA", "FE",  "TE",  "JIT"};
    for (int i = 0; i < kChannelCount; ++i)
        ChannelShortNames[i] = shortNames[i];

    // In the order of creation: name, label and the channel each series shows.
    static const struct {
        const char* name;
        const char* label;
        int channel;
    } series[kChannelCount] = {
        {"BLER", "BLER", kChannelBler},
        {"E11", "E11", kChannelE11},
        {"E21", "E21", kChannelE21},
        {"E31", "E31", kChannelE31},
        {"E12", "E12", kChannelE12},
        {"E22", "E22", kChannelE22},
        {"E32", "E32", kChannelE32},
        {"Focus Error", "FE", kChannelFe},
        {"Tracking Error", "TE", kChannelTe},
        {"Beta", "BETA", kChannelBeta},
        {"Jitter", "JITTER", kChannelJitter},
        {"Reflectivity", "REF", kChannelRef},
        {"I3", "I3R", kChannelI3},
        {"I11", "I14", kChannelI11},
    };
    // The slot comes from the row's channel and not from its position: Focus Error is created
    // eighth but stored at kChannelFe.
    for (const auto& s : series)
        ChannelSeries[s.channel] = std::make_unique<rvk::chartkit::QCDynData>(s.name, s.label);
    ErrorRates = std::make_unique<rvk::chartkit::QCResultData>(
        "Error Rates",
        std::vector<std::string>(ErrorRateItemNames, ErrorRateItemNames + kErrorRateItems));
    AnalogValues = std::make_unique<rvk::chartkit::QCResultData>(
        "Analog Values", std::vector<std::string>(AnalogItemNames, AnalogItemNames + kAnalogItems));

    CreateBuffers();
    std::memset(ErrorRateResults, 0, sizeof ErrorRateResults);
    return 1;
}

void CRVKDoc::OpenDeviceOrDisable() {
    m_pDevice = nullptr;
    DocumentContext& context = GetDocumentContext();
    if (context.AnalyzerCount() != 0 && !OpenDevice()) {
        // A failed attach shows two messages, this one after the one from OpenDevice. The device
        // object then stays in m_pDevice until OnCloseDocument deletes it.
        Stop("Drive Init Failed!");
        context.DisableDriveCommands();
        context.AnalyzerCount() = 0; // so no timer starts
    }
}

void CRVKDoc::CreateBuffers() {
    TocBuffer = std::make_unique<AlignedBuffer>(1203);
    // ClearData zeroes 2048 bytes in each of these, so both sizes have to change together.
    for (auto& descriptor : VolumeDescriptors)
        descriptor = std::make_unique<AlignedBuffer>(2048);
    AtipBuffer = std::make_unique<AlignedBuffer>(28);
}

void CRVKDoc::BecomeCurrent() {
    // Made before the document is published, so code that reaches it through the two pointers
    // below finds its series in place.
    CreateChartData();
    TimerDocument = this;
    GetDocumentContext().CurrentDocument() = this;
    FilePath.clear();
    DiscId.clear();
    TestStartSector = 0;
}

void CRVKDoc::InitDocument() {
    // Comes first because a failure sets the analyzer count to zero, which the timer condition at
    // the end relies on.
    OpenDeviceOrDisable();
    DocumentContext& context = GetDocumentContext();

    TestState = 0;
    TestsRun = 0;
    AnalogPageBuilt = CalPassCount = SafeDiscFound = 0;
    NewDiscPosted = 0;

    BecomeCurrent();

    if (const auto settings = context.Settings()) DiscInfo.ReadSpeed = uint32_t(settings->CDSpeed);
    // The table is global, so index 5 then means 32 instead of 40 for every document.
    if (context.Px32Mode()) CdTestSpeeds[5] = 32;

    g_testThreadBlock.ClearRing();
    std::memset(AnalogResults, 0, sizeof AnalogResults);

    context.SetActiveDocument(this);

    if (context.AnalyzerCount() != 0 && !context.BusyFlag()) {
        uintptr_t* timers[3] = {&PollByteTimer, &DiscPollTimer, &SampleTimer};
        // Milliseconds, in the order of the timers above: four serial polls, two disc polls and
        // one sample tick a second.
        const uint32_t periods[3] = {250, 500, 1000};
        for (int i = 0; i < 3; ++i) {
            *timers[i] = fw::SetTimer(periods[i], &CRVKDoc::TimerProc);
            // A timer that fails keeps the id 0, which OnCloseDocument skips; the others are still
            // tried.
            if (*timers[i] == 0)
                fw::AfxMessageBox("Too many clocks or timers!",
                                  fw::MB_OKCANCEL | fw::MB_ICONEXCLAMATION);
        }
    }
}

// Expects m_pDevice to be null, since the pointer is overwritten without a delete. The new object
// is stored before it is attached, so on failure it remains owned by the document.
bool CRVKDoc::OpenDevice() {
    DocumentContext& context = GetDocumentContext();
    const int count = context.AnalyzerCount();
    if (count == 0) return false;

    // Which analyzer this program instance uses.
    int chosen = 0;
    if (count >= 2) {
        const char a = context.AnalyzerDriveLetter(0), b = context.AnalyzerDriveLetter(1);
        // With letters F and D, lower is 1 and higher is 0: instance 2 takes F, and another
        // instance takes D unless SecondDrive is set.
        const int lower = a <= b ? 0 : 1, higher = 1 - lower;
        if (context.InstanceNumber() == 2)
            chosen = higher;
        else
            chosen = context.SecondDrive() ? higher : lower;
    }
    // With one analyzer drive (RVK2 only runs so with the "2" switch) that drive is used.

    const auto settings = context.Settings();
    m_pDevice = new CRVKDevice(settings ? settings->ComPort : rvk::serial::kInvalidPort);
    m_pDevice->m_pIsrcTable = m_isrcTable.get();
    CScsiDevice* record = context.AnalyzerRecord(chosen);
    // A drive object without its transfer buffer must not be used either.
    if (!m_pDevice->m_pTransferBuffer || m_pDevice->Attach(record) != SCSI_OK) {
        Stop("Cannot Open Device");
        return false;
    }

    const char letter = context.AnalyzerDriveLetter(chosen);
    // DeleteContents uses this text as the title of an emptied document.
    std::snprintf(context.DriveTitle(), sizeof context.DriveTitle(),
                  "Drive %c:", letter ? letter : '?');
    m_pDevice->SetAudioMode();
    if (settings) m_pDevice->m_analyzerId = settings->RVKSerialNo;
    return true;
}

uint8_t CRVKDoc::CopyProtectionType() const {
    // The reply begins with a four-byte header, so byte 4 is the first one of data. The mode check
    // keeps bytes still held from a DVD from being reported for a CD.
    return MediaMode == kMediaDvd ? DvdCopyright[4] : 0;
}

// Static, so it has no document of its own and tells the timers apart by comparing ids with those
// stored in TimerDocument. Ticks that come without a document or main test view do nothing.
void CRVKDoc::TimerProc(uintptr_t timerId) {
    CRVKDoc* doc = TimerDocument;
    rvk::MainViewLink* mainView = GetDocumentContext().MainTestView();
    if (!doc || !mainView) return;
    CRVKDevice* device = doc->m_pDevice;

    if (timerId == doc->PollByteTimer) {
        if (device && (device->m_state & 0x20)) device->SendSerialCommand(kAnalyzerPoll);
    } else if (timerId == doc->DiscPollTimer) {
        // The drive is ready again while a test ends; the test is not over until it has.
        if (!device || !device->m_bAttached || doc->TestEnding) return;
        const uint32_t r = device->PollDiscState();
        switch (r) {
        case kStateNoDisc:
            doc->TestState = 0;
            break;
        case kStateReady:
            // Ready resets TestState to 1 unless one of these four bits is set: 0x20 becomes 1,
            // while 0x100 stays and its samples go on being processed.
            if (doc->TestState == 0x80 || (doc->TestState & (0x100 | 0x200 | 0x1000 | 0x2000)) == 0)
                doc->TestState = 1;
            break;
        case kStateNewDisc:
            // The poll runs twice a second, so without this flag the same disc would be announced
            // again until it has been read. Posting lets the callback return before the message is
            // handled.
            if (!NewDiscPosted) {
                fw::PostMessage(rvk::MainViewWindow(mainView), WM_DISC_LOADED, 0, 0);
                NewDiscPosted = 1;
            }
            break;
        case kStateBecomingReady:
            doc->TestState = 16;
            break;
        case kStateReadingDisc:
            doc->TestState = kStateReadingDisc;
            break;
        default:
            break;
        }
        // Tested after the switch, so a ready report that has just turned 0x40 into 1 no longer
        // refreshes the views.
        if (doc->TestState == 0x40) doc->UpdateAllViews(nullptr, HINT_VERIFY);
        // A speed chosen meanwhile, never in the middle of a test's reads.
        if (r == kStateReady && doc->TestState == kStateReady && doc->PendingSpeed >= 0 &&
            !GetDocumentContext().BusyFlag()) {
            device->m_speedIndex = uint32_t(doc->PendingSpeed);
            // Cleared before the command goes out, so a chosen speed is sent once whatever the
            // outcome.
            doc->PendingSpeed = -1;
            device->SetSpeed();
        }
    } else if (timerId == doc->SampleTimer) {
        const uint32_t state = doc->TestState;
        // Goes before the state tests, because TestState can still name the test while its results
        // are being saved.
        if (doc->TestEnding == 2)
            doc->DropSamples();
        else if ((state & 0x20) || state == 0x80 || state == 0x100)
            doc->ProcessSamples();
    }
}

void CRVKDoc::EmptyCdText() {
    for (auto* texts : {&CdTextTitle, &CdTextPerformer, &CdTextGenre, &CdTextComposer,
                        &CdTextSongwriter, &CdTextArranger})
        for (std::string& t : *texts)
            t.clear();
}

// Mode 0 clears everything and refreshes the views, and mode 1 keeps the disc identification and
// refreshes only grade and graphs. Any other value clears everything and leaves the views alone.
void CRVKDoc::ClearData(int mode) {
    const bool keepDisc = mode == 1;
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();

    // TestsRun and ModuleData have to be zero before ResetResults, which sets the analog alarm
    // checks from them.
    TestsRun = 0;
    ModuleData = 0;
    LoadedFromFile = 0;
    // Mode 1 keeps the disc identification: its volume identifier too.
    if (!keepDisc) DiscId.clear();
    FilePath.clear();

    ClearRunCounters();

    if (!keepDisc) {
        DiscInfo.Clear();
        std::memset(TestOutcomes, 0, sizeof TestOutcomes);
        IsoLevel1 = IsoCompliant = 0;
        IsoKindsFound = 0;
        for (IsoError& e : IsoErrorList)
            e = IsoError{};
    }

    if (!keepDisc) {
        for (auto& descriptor : VolumeDescriptors)
            if (descriptor && descriptor->m_pData) std::memset(descriptor->m_pData, 0, 2048);
        EmptyCdText();
    }
    std::memset(WindowSums, 0, sizeof WindowSums);
    std::memset(WindowAverages, 0, sizeof WindowAverages);
    ResetResults(kErrorRateItems);

    if (mode == 0)
        UpdateAllViews(nullptr, HINT_CD_TEXT | HINT_GRADE | HINT_CLEAR_GRAPHS |
                                    HINT_VOLUME_DESCRIPTOR | HINT_DISC_INFO);
    else if (mode == 1)
        UpdateAllViews(nullptr, HINT_GRADE | HINT_CLEAR_GRAPHS);
}

void CRVKDoc::ClearRunCounters() {
    DocumentContext& context = GetDocumentContext();
    const auto settings = context.Settings();
    if (context.AnalyzerCount() != 0) {
        // The count is shared with the sample ring, so it is changed under the ring's lock; the
        // block ends the lock at once.
        SampleRingGuard guard;
        g_testThreadBlock.SampleCount = 0;
    }
    ProgressPercent = 0;
    TestSeconds = 0;
    ModuleRecordCount = 0;
    // Written to the settings themselves, so a blank-test choice has to be made again after each
    // clear.
    if (settings) settings->BlankTest = 0;
    // Empty when there are no settings or the signature test is off.
    DiscSignature =
        settings && settings->DoSignatureTest ? settings->ExpectedSignature : std::string();
}

void CRVKDoc::ResetResults(int errorItems) {
    // The arrays are zeroed before the result objects are given their values from them.
    std::memset(ErrorRateResults, 0, sizeof ErrorRateResults);
    std::memset(AnalogResults, 0, sizeof AnalogResults);
    std::memset(ErrorAlarmFlags, 0, sizeof ErrorAlarmFlags);
    std::memset(AnalogAlarmFlags, 0, sizeof AnalogAlarmFlags);
    std::memset(ChannelSums, 0, sizeof ChannelSums);
    if (ErrorRates) ErrorRates->SetItemValues(ErrorRateResults, size_t(errorItems));
    if (AnalogValues) {
        for (int i = 0; i < kAnalogItems; ++i) {
            // Wide limits that a zeroed result lies within. They are set before
            // SetAnalogAlarmLimits, so an item it does not touch keeps no limit from an earlier
            // disc.
            AnalogValues->SetLowLimit(i, -100);
            AnalogValues->SetHighLimit(i, 1000);
        }
        AnalogValues->SetItemValues(AnalogResults, kAnalogItems);
        SetAnalogAlarmLimits();
        // No test on the data any more: no check left on from the last one.
        SetAnalogAlarmChecks();
    }
    // The series are emptied and not replaced, so pointers to them stay valid; a slot is null
    // until CreateChartData has run.
    for (auto& series : ChannelSeries)
        if (series) series->Reset();
    AnalogPageBuilt = 0;
}

void CRVKDoc::DeleteContents() {
    // ClearData(0) updates the views, which must not happen once their frames have been closed.
    if (!Closing) ClearData(0);
    DocumentContext& context = GetDocumentContext();
    SetTitle(context.DriveTitle());
    // Only a ready state is set back; a device in another state keeps it.
    if (context.AnalyzerCount() != 0 && !context.BusyFlag() && m_pDevice &&
        m_pDevice->m_state == kStateReady)
        m_pDevice->m_state = kStateNoDisc; // the next poll reports the disc as new
    SetModifiedFlag(false);
}

void CRVKDoc::OnCloseDocument() {
    DocumentContext& context = GetDocumentContext();
    if (context.AnalyzerCount() != 0 && !context.BusyFlag()) {
        // Ids are zeroed after the kill, so a stopped timer is not killed twice.
        for (uintptr_t* timer : {&PollByteTimer, &DiscPollTimer, &SampleTimer}) {
            if (*timer) fw::KillTimer(*timer);
            *timer = 0;
        }
        if (m_pDevice) m_pDevice->SetDataMode();
    }
    // Set before the frames close, because DeleteContents reads it below.
    Closing = 1;
    CloseFrames(); // automatic deletion is held off meanwhile
    DeleteContents();
    // Follows DeleteContents, which still reads and writes the device's state.
    delete m_pDevice;
    m_pDevice = nullptr;
    // Must stay the last statement, as no member may be used after it.
    if (m_bAutoDelete) delete this;
}
