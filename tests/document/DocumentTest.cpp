// The test document against the instrument emulator: choosing and opening the analyzer
// drive, the disc poll through the shared timer callback, clearing and closing.
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CommandIds.h"
#include "EmulatorProcess.h"
#include "Messages.h"
#include "TestThreadBlock.h"
#include "ViewHint.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"
#include "framework/MessagePump.h"
#include "sync/Clock.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A plain drive at D:, analyzers at E: and F:.
const char* const kTwoAnalyzers =
    "adapter 0 id=7 max-targets=8\n"
    "drive 0:0 type=5 removable=yes vendor=EMULATED product=\"PLAIN CD-ROM\" letter=D disc=demo\n"
    "drive 0:1 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=E "
    "disc=demo\n"
    "drive 0:2 type=5 removable=yes vendor=\"VARNET  \" product=\"RVK CD ANALYZER \" letter=F "
    "disc=audio\n";

// Records what reaches the main test view.
class RecordingMainView : public CRVKMainView {
public:
    std::vector<uintptr_t> hints;
    int discLoaded = 0;
    // Only notes the hint and does not pass it on, so no drawing or control update of the real
    // view runs in these tests.
    void OnUpdate(rvk::framework::CView*, uintptr_t hint, void*) override { hints.push_back(hint); }
    intptr_t OnMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
        // Counts the message and still hands it to the real view, whose own handling is part of
        // what is tested.
        if (msg == WM_DISC_LOADED) ++discLoaded;
        return CRVKMainView::OnMessage(msg, w, l);
    }
};

class DocumentTest : public ::testing::Test {
protected:
    // The clock is one object for the whole process, so a scale set by an earlier test would
    // otherwise carry over into the waits here.
    void SetUp() override { rvk::sync::Clock::Instance().SetScale(1); }

    // Starts the emulator and does what start-up does to find the analyzers.
    void StartBench(const char* bench, int useAnalyzers = 2) {
        // The emulator must run first, because the drive letters and the device list below are
        // both read from it. A failed ASSERT here only leaves this helper, not the test that
        // called it.
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(bench);
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
        std::string letters = rvk::aspi::CdromDriveLetters();
        std::snprintf(theApp.CdromLetters, sizeof theApp.CdromLetters, "%s", letters.c_str());
        theApp.CdromCount = int(letters.size());
        CScsiDevice::SetCdromLetters(theApp.CdromLetters, &theApp.CdromCount);
        theApp.DeviceList = std::make_unique<CScsiDeviceList>(true, 5, false);
        theApp.AnalyzerCount = 0;
        // The list ends at the first null. Devices keeps the same index as the list, and
        // AnalyzerDevice stores that index: on the bench with two analyzers the plain drive is 0
        // and the analyzers are 1 and 2.
        for (uint32_t i = 0; CScsiDevice* d = theApp.DeviceList->GetDevice(i); ++i) {
            theApp.Devices[i] = d;
            // The display name is vendor and product without their padding. The limit lets a test
            // present a bench of two analyzers as if only the first had been found.
            if (d->m_displayName == "VARNET RVK CD ANALYZER" &&
                theApp.AnalyzerCount < useAnalyzers) {
                theApp.AnalyzerDevice[theApp.AnalyzerCount] = int(i);
                // The letter is kept as a position in CdromLetters, not as a character: with the
                // letters "DEF", drive E gives 1. The letter must therefore be in that list.
                theApp.AnalyzerLetter[theApp.AnalyzerCount] = uint8_t(
                    std::strchr(theApp.CdromLetters, d->m_driveLetter) - theApp.CdromLetters);
                ++theApp.AnalyzerCount;
            }
        }
        // The frame has to exist before the document, which takes the analyzer's serial number
        // from it and registers itself there as the active document.
        frame = std::make_unique<CMainFrame>();
        frame->RVKSerialNo = "A12345-678";
        theApp.m_pMainWnd = frame.get();
    }

    // Takes things down in reverse order of use: closing the document still sends commands to the
    // drive, so frame, device list and emulator must outlive it. Tests also call this between
    // cases, so it must work when the document is already gone and may run twice in a row.
    void TearDown() override {
        if (doc) {
            doc->m_bAutoDelete = false;
            doc->OnCloseDocument();
            doc.reset();
        }
        theApp.MainTestView = nullptr;
        theApp.m_pMainWnd = nullptr;
        frame.reset();
        // These point at objects of the device list, so they are cleared before the list goes.
        std::memset(theApp.Devices, 0, sizeof theApp.Devices);
        theApp.DeviceList.reset();
        theApp.AnalyzerCount = 0;
        // The command line and the instance number are global and choose the drive, so a value
        // left behind would change which one the next test opens.
        theApp.CommandLine = CRVKCommandLine();
        InstanceNumber = 1;
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        emulator.reset();
    }

    // The test owns the document: it never deletes itself here.
    void MakeDoc() {
        // The constructor already opens the drive, shows any message boxes and starts the timers,
        // so everything that steers the choice must be set before this call.
        doc = std::make_unique<CRVKDoc>();
        doc->m_bAutoDelete = false;
    }

    // The drive's letter as the document opened it.
    char OpenedLetter() const { return theApp.DriveTitle[6]; }

    // Members are destroyed from the last to the first, so even without TearDown the document
    // would go before the frame, and the frame before the emulator.
    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CRVKDoc> doc;
    rvk::framework::MessageBoxScript boxes;
};

} // namespace

TEST_F(DocumentTest, OpenDeviceChoosesTheDriveOfThisInstance) {
    // A second instance or the switch for the second drive selects the second analyzer, and both
    // together still select that one. With a single analyzer neither counts: instance 2 with the
    // switch gets E.
    struct Case {
        int instance;
        bool secondSwitch;
        int analyzers;
        char expected;
    } cases[] = {
        {1, false, 2, 'E'}, {1, true, 2, 'F'}, {2, false, 2, 'F'}, {2, true, 2, 'F'},
        {1, false, 1, 'E'}, {1, true, 1, 'E'}, {2, true, 1, 'E'},
    };
    for (const Case& c : cases) {
        StartBench(kTwoAnalyzers, c.analyzers);
        ASSERT_EQ(theApp.AnalyzerCount, c.analyzers);
        InstanceNumber = c.instance;
        theApp.CommandLine.SecondDrive = c.secondSwitch;
        MakeDoc();
        ASSERT_NE(doc->m_pDevice, nullptr);
        EXPECT_TRUE(doc->m_pDevice->m_bAttached)
            << "instance " << c.instance << " switch " << c.secondSwitch;
        EXPECT_EQ(OpenedLetter(), c.expected) << "instance " << c.instance << " switch "
                                              << c.secondSwitch << " drives " << c.analyzers;
        EXPECT_STREQ(theApp.DriveTitle, (std::string("Drive ") + c.expected + ":").c_str());
        EXPECT_EQ(doc->m_pDevice->m_analyzerId, "A12345-678");
        EXPECT_NE(doc->DiscPollTimer, 0u);
        EXPECT_EQ(theApp.CurrentDocument, doc.get());
        EXPECT_EQ(frame->ActiveDocument, doc.get());
        EXPECT_TRUE(boxes.Texts().empty());
        // The next case starts an emulator and a program state of its own, so nothing opened in
        // this one may remain.
        TearDown();
    }
}

TEST_F(DocumentTest, DriveThatCannotBeOpenedGreysTheMenuAndStartsNoTimer) {
    StartBench(kTwoAnalyzers, 1);
    // The count still says one analyzer while its entry is null, so the document gets as far as
    // opening the drive and fails there.
    theApp.Devices[theApp.AnalyzerDevice[0]] = nullptr; // its record is gone
    MakeDoc();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Cannot Open Device", "Drive Init Failed!"}));
    // The failed opening sets the count to zero.
    EXPECT_EQ(theApp.AnalyzerCount, 0);
    EXPECT_FALSE(frame->IsMenuPositionEnabled(kMenuView));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_EJECT));
    EXPECT_EQ(doc->DiscPollTimer, 0u);
}

TEST_F(DocumentTest, NewDiscIsPostedOnceAndAReadyDiscIsReadAgainAfterClearing) {
    StartBench(kTwoAnalyzers, 1);
    MakeDoc();
    CRVKDevice* device = doc->m_pDevice;
    ASSERT_NE(device, nullptr);

    // No main test view: the timers fire but nothing is polled.
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(device->m_state, 0u);

    RecordingMainView view;
    theApp.MainTestView = &view;
    CRVKDoc::TimerProc(doc->DiscPollTimer); // the disc is new
    ASSERT_EQ(device->m_state, 2u);
    // The state goes back to new while NewDiscPosted is still set, so the next poll must find the
    // disc new again and yet post no second message.
    device->m_state = 0; // reported new again before it was read
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    // The message is posted, not sent, so it reaches the view only when the queue is pumped.
    rvk::framework::WaitAndPumpMessages(50);
    EXPECT_EQ(view.discLoaded, 1);

    // The disc was read; it is ready; clearing the document makes it new again.
    NewDiscPosted = 0;
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(device->m_state, 1u);
    EXPECT_EQ(doc->TestState, 1u);
    // Clearing resets the drive's state to 0, which is what makes the next poll report the same
    // disc again.
    doc->DeleteContents();
    EXPECT_EQ(device->m_state, 0u);
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    rvk::framework::WaitAndPumpMessages(50);
    EXPECT_EQ(view.discLoaded, 2);
    // The view is a local object and the document is closed only in TearDown, so the pointer must
    // not outlast this function.
    theApp.MainTestView = nullptr;
}

TEST_F(DocumentTest, TimerStateTable) {
    StartBench(kTwoAnalyzers, 1);
    MakeDoc();
    CRVKDevice* device = doc->m_pDevice;
    RecordingMainView view;
    theApp.MainTestView = &view;
    struct Row {
        // The drive's state before the poll, the document's state before it, and the document's
        // state after it. With the drive at 2 the poll ends the states 0x80 and 0x20 with 1 but
        // leaves 0x100 to 0x2000 alone; a drive at 0x4000 passes its state on, one at 0x20 does
        // not.
        uint32_t driveState, testState, expected;
    } rows[] = {
        {2, 0x80, 1},        {2, 0x20, 1},        {2, 0x100, 0x100},
        {2, 0x200, 0x200},   {2, 0x1000, 0x1000}, {2, 0x2000, 0x2000},
        {0x4000, 1, 0x4000}, {0x20, 1, 1},        {0x400, 0x400, 0x400},
    };
    for (const Row& r : rows) {
        device->m_state = r.driveState;
        doc->TestState = r.testState;
        // Marks the disc as already reported, so that no row posts a message to the view.
        NewDiscPosted = 1;
        CRVKDoc::TimerProc(doc->DiscPollTimer);
        EXPECT_EQ(doc->TestState, r.expected) << std::hex << r.driveState << " " << r.testState;
    }
    // Removed, then no medium: no disc.
    device->m_state = 1;
    doc->TestState = 1;
    // rfind with position 0 tests only the start of the answer, so this fails exactly when the
    // reply begins with "error".
    ASSERT_NE(emulator->Ctl({"disc", "E", "remove"}).rfind("error", 0), 0u);
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(device->m_state, 4u);
    // The first poll after the removal changes only the drive's state; it takes a second one
    // before the document drops to 0.
    EXPECT_EQ(doc->TestState, 1u);
    CRVKDoc::TimerProc(doc->DiscPollTimer);
    EXPECT_EQ(doc->TestState, 0u);
    theApp.MainTestView = nullptr;
}

TEST_F(DocumentTest, ClearDataModes) {
    StartBench(kTwoAnalyzers, 1);
    frame->DoSignatureTest = 1;
    frame->ExpectedSignature = "ABC123";
    frame->AlarmLimits.MAXBETA = 12.1f;
    MakeDoc();
    RecordingMainView view;
    doc->AddView(&view);

    // Gives every kind of data a value that clearing would change, so each check below can tell
    // kept from cleared. It runs again before the second mode, because the first has already
    // emptied part of it.
    auto fill = [&] {
        doc->DiscInfo.DiscPresent = 1;
        doc->DiscInfo.TrackCount = 9;
        doc->TestOutcomes[kErrorTestStatus] = 2;
        doc->DiscId = "MY_DISC";
        doc->CdTextTitle[0] = "Album";
        doc->VolumeDescriptors[1]->m_pData[0] = 1;
        doc->ErrorRateResults[0] = 3.5f;
        doc->AnalogResults[kMaxBeta] = 9;
        doc->ChannelSeries[kChannelBler]->AppendPoint(4);
        doc->TestsRun = 1;
        frame->BlankTest = 1;
    };
    fill();
    doc->ClearData(1);
    EXPECT_EQ(view.hints.back(), 0x30u);
    EXPECT_EQ(doc->DiscInfo.TrackCount, 9);              // the disc identification is kept,
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 2u);  // the outcomes too,
    EXPECT_EQ(doc->DiscId, "MY_DISC");                   // and the volume identifier,
    EXPECT_EQ(doc->CdTextTitle[0], "Album");             // the CD-Text
    EXPECT_EQ(doc->VolumeDescriptors[1]->m_pData[0], 1); // and the descriptors
    EXPECT_EQ(doc->ErrorRateResults[0], 0);
    EXPECT_EQ(doc->ChannelSeries[kChannelBler]->GetPointCount(), 0u);
    EXPECT_EQ(doc->TestsRun, 0u);
    EXPECT_EQ(frame->BlankTest, 0);
    // The signature comes from the frame while DoSignatureTest is set; with it off, the second
    // clearing leaves the signature empty.
    EXPECT_EQ(doc->DiscSignature, "ABC123");
    EXPECT_EQ(doc->AnalogValues->GetLowLimit(kMinRef), -100); // no module: no REF limit
    EXPECT_EQ(doc->AnalogValues->GetHighLimit(kMaxRef), 1000);
    EXPECT_FLOAT_EQ(doc->AnalogValues->GetHighLimit(kMaxBeta), 12.1f);

    fill();
    frame->DoSignatureTest = 0;
    doc->ClearData(0);
    EXPECT_EQ(view.hints.back(), 0x8035u);
    EXPECT_EQ(doc->DiscInfo.TrackCount, 0);
    EXPECT_EQ(doc->TestOutcomes[kErrorTestStatus], 0u);
    EXPECT_EQ(doc->DiscId, "");
    EXPECT_EQ(doc->CdTextTitle[0], "");
    EXPECT_EQ(doc->VolumeDescriptors[1]->m_pData[0], 0);
    EXPECT_EQ(doc->DiscSignature, "");

    size_t before = view.hints.size();
    doc->ClearData(2);
    EXPECT_EQ(view.hints.size(), before); // no hint for other modes
    // The view is local and the document lives on until TearDown, so it must leave the document's
    // list here.
    doc->RemoveView(&view);
}

TEST_F(DocumentTest, ClosingKillsTheTimersAndLetsGoOfTheDrive) {
    StartBench(kTwoAnalyzers, 1);
    MakeDoc();
    ASSERT_NE(doc->SampleTimer, 0u);
    // Empties the log, so the commands found below can only come from closing.
    ASSERT_EQ(emulator->Ctl({"clear-log", "E"}), "ok");
    doc->m_bAutoDelete = false;
    doc->OnCloseDocument();
    EXPECT_EQ(doc->m_pDevice, nullptr);
    EXPECT_EQ(doc->DiscPollTimer, 0u);
    EXPECT_EQ(doc->Closing, 1u);
    // Back to data mode: the two MODE SELECT lists of 2048-byte blocks.
    std::string log = emulator->Ctl({"log", "E"});
    // 15 is the opcode of the six-byte MODE SELECT and the fifth byte is the length of its list:
    // 0x10 for 16 bytes here, 0x14 for 20 bytes in the next.
    EXPECT_NE(log.find("cdb=150000001000"), std::string::npos) << log;
    EXPECT_NE(log.find("cdb=150000001400"), std::string::npos) << log;
    doc.reset();
    EXPECT_EQ(theApp.CurrentDocument, nullptr);
    EXPECT_EQ(frame->ActiveDocument, nullptr);
}

namespace {
class RecordingStatus : public rvk::StatusOutput {
public:
    // Indexed directly by pane number, so only panes 0 to 5 may be written.
    std::vector<std::string> panes[6];
    std::vector<int> progress;
    void SetPaneText(int pane, const std::string& text) override { panes[pane].push_back(text); }
    void SetProgress(int position) override { progress.push_back(position); }
};
} // namespace

TEST_F(DocumentTest, IsrcsOfTheAudioTracksGoIntoTheTableWithProgress) {
    StartBench(kTwoAnalyzers, 1);
    MakeDoc();
    RecordingStatus status;
    frame->SetStatusBar(&status);
    // The demo disc: a data track, then three audio tracks with ISRCs. The loop reads as many
    // tracks from the first as the disc has audio tracks.
    doc->DiscInfo.FirstTrack = 1;
    doc->DiscInfo.AudioTracks = 3;
    doc->DiscInfo.TrackCount = 4;
    // Waits at most 20 times 250 ms, five seconds, and then goes on whether or not the drive
    // answered.
    for (int i = 0; i < 20; ++i) { // until the disc is ready
        if (doc->m_pDevice->TestUnitReady() == 0) break;
        rvk::sync::SleepMs(250);
    }
    // The poll's state, which the loop gives back when it ends: ready.
    for (int i = 0; i < 3 && doc->m_pDevice->m_state != 1; ++i)
        doc->m_pDevice->PollDiscState();
    EXPECT_EQ(doc->m_pDevice->ReadIsrcs(1), 0u);
    EXPECT_STREQ(doc->TrackTable[0][1].Isrc, "None"); // the data track has none
    EXPECT_STREQ(doc->TrackTable[0][2].Isrc, "USRVK0400001");
    EXPECT_STREQ(doc->TrackTable[0][3].Isrc, "USRVK0400002");
    // Track 4 is an audio track too, but three reads starting at track 1 end with track 3, so its
    // entry must stay empty.
    EXPECT_EQ(doc->TrackTable[0][4].Isrc[0], 0); // past the loop
    EXPECT_EQ(doc->m_pDevice->m_state, 1u);
    EXPECT_EQ(status.panes[1], (std::vector<std::string>{"GET ISRC"}));
    EXPECT_EQ(status.panes[3],
              (std::vector<std::string>{"0.0%", "25.0%", "50.0%", "75.0%", "100.0%"}));
    EXPECT_EQ(doc->ProgressPercent, 100);
    // The status object is local while the frame lives until TearDown, so the frame must let go of
    // it first.
    frame->SetStatusBar(nullptr);
}
