// The end of a CD test pass: the pass collected, the passes that follow in the same test (the
// next session, the audio part of a mixed-mode disc, a calibration disc's second pass, the
// analog test after the error-rate test), and the finished test saved, printed and ejected or
// sorted by the autoloader, which then loads the next disc.
#include "CRVKMainView.h"
#include "CYRNMainView.h"

#include <QCheckBox>

#include <array>
#include <cstdio>
#include <string>

#include "CLoader.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CircWorkers.h"
#include "CommandIds.h"
#include "DiscCodes.h"
#include "DocumentContext.h"
#include "DvdParity.h"
#include "LoadCycle.h"
#include "LoaderMutexHold.h"
#include "MainFrameSettings.h"
#include "MainViewForm.h"
#include "MediaMode.h"
#include "Messages.h"
#include "ScsiBaseDevice.h"
#include "StatusOutput.h"
#include "TestEndReceiver.h"
#include "TestStates.h"
#include "TestThreadBlock.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/TextFormat.h"
#include "framework/Timers.h"
#include "framework/WorkerThread.h"
#include "trace/Trace.h"

namespace fw = rvk::framework;
namespace views = rvk::views;

namespace {

using views::kAnalogTest;
using views::kBlankTest;
using views::kErrorTest;
using views::kReady;
using views::Status;
constexpr uint32_t kEjected = 4;
constexpr uint32_t kVerifyingTest = kErrorTest | views::kVerifying;
constexpr uint32_t kSectorsPerSecond = 75;
// The analyzer's records of a pass may trail its last read: how long they are waited for, and
// how many may be missing before the stream counts as stopped.
constexpr int kRecordWaitRounds = 20;
constexpr uint32_t kRecordWaitRoundMs = 100;
constexpr uint32_t kMissingRecordsAllowed = 2;

// Worker exit codes that end a pass normally: done, stopped, still running (the stop's own
// end), and a medium error, which the read worker reports without aborting.
bool NormalExitCode(uint32_t code) {
    return code == 0 || code == 1 || code == fw::STILL_ACTIVE || code == 0x30000;
}

void SetStatePane(const char* text) {
    if (rvk::StatusOutput* status = Status()) status->SetPaneText(1, text);
}

uint32_t PassRecords(const TestThreadBlock& block) {
    SampleRingGuard guard;
    return block.PassRecords;
}

// Statuses that send a disc to the reject bin: failed (3) or aborted (4).
bool Rejected(uint32_t status) {
    return status == 3 || status == 4;
}

bool DiscPassed(const CRVKDoc& doc) {
    return !Rejected(doc.TestOutcomes[kErrorTestStatus]) &&
           !Rejected(doc.TestOutcomes[kAnalogStatus]) && !Rejected(doc.TestOutcomes[kVerifyStatus]);
}

// The autoloader's boxes name the analyzer drive in their caption.
void LoaderBox(const char* text) {
    fw::MessageBox(text, fw::AppTitle() + " " + rvk::GetDocumentContext().DriveTitle(),
                   fw::MB_ICONERROR | fw::MB_SYSTEMMODAL);
}

void RestartDiscPoll(CRVKDoc& doc) {
    doc.DiscPollTimer = fw::SetTimer(500, &CRVKDoc::TimerProc);
    if (doc.DiscPollTimer == 0)
        fw::AfxMessageBox("Too many clocks or timers!", fw::MB_OKCANCEL | fw::MB_ICONEXCLAMATION);
}

void StopDiscPoll(CRVKDoc& doc) {
    if (doc.DiscPollTimer) fw::KillTimer(doc.DiscPollTimer);
    doc.DiscPollTimer = 0;
}

// The ends of the later passes and the analog test that follows: StopAt less the post-gap, by
// the setting and the recording.
uint32_t SessionPassEnd(const CRVKDoc& doc, const rvk::shell::MainFrameSettings& settings) {
    if (!settings.PostGapTest) return doc.StopAt > 150 ? doc.StopAt - 150 : 0;
    if (doc.DiscInfo.RecordMode == 2) return doc.StopAt > 2 ? doc.StopAt - 2 : 0;
    return doc.StopAt;
}

uint32_t FollowOnAnalogEnd(const CRVKDoc& doc, const rvk::shell::MainFrameSettings& settings) {
    const uint32_t trim = !settings.PostGapTest ? 150 : doc.DiscInfo.RecordMode == 1 ? 1 : 2;
    return doc.StopAt > trim ? doc.StopAt - trim : 0;
}

// The calibration results' texts: the averages of REF, I11, I3, BETA and JITTER.
std::array<std::string, 5> CalibrationTexts(const CRVKDoc& doc) {
    const float* a = doc.AnalogResults + kAveRef;
    return {fw::Format("%.2f", double(a[0])), fw::Format("%.3f", double(a[1])),
            fw::Format("%.3f", double(a[2])), fw::Format("%.2f", double(a[3])),
            fw::Format("%.2f", double(a[6]))};
}

} // namespace

void CRVKMainView::OnTestDone() {
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc || !m_pDoc->m_pDevice) return;
    CRVKDoc& doc = *m_pDoc;
    const uint32_t state = doc.TestState;
    // No test runs: a late end message of a test already ended. An end in progress serves
    // messages in its waits; an end message meanwhile belongs to it.
    if ((state & (kErrorTest | kBlankTest | kAnalogTest)) == 0 || doc.TestEnding) return;
    doc.TestEnding = 1;
    CollectPass(state);
    doc.TestEnding = 2;
    if (!g_testThreadBlock.Abort) {
        const FurtherPass next = StartFurtherPass(state);
        if (next == FurtherPass::Started) {
            doc.TestEnding = 0;
            return;
        }
        // The end holds until the posted start has run.
        if (next == FurtherPass::Posted) return;
        if (next == FurtherPass::Failed) g_testThreadBlock.Abort = 1;
    }
    EndFinishedTest(state);
}

void CRVKMainView::EndFinishedTest(uint32_t state) {
    FinishTest(state);
    EndTestTail(state);
    m_pDoc->TestEnding = 0;
}

void CRVKMainView::ShowTestComplete() {
    CRVKDoc& doc = *m_pDoc;
    SetStatePane("READY");
    const double total = doc.m_pDevice->m_testLength;
    doc.ProgressPercent = total > 0 ? float(double(g_testThreadBlock.Done) / total * 100.0) : 0.0f;
    if (rvk::StatusOutput* status = Status())
        status->SetPaneText(3, fw::Format("%.1f%%", double(doc.ProgressPercent)));
    doc.SendModuleRequest('I');
}

void CRVKMainView::CollectPass(uint32_t state) {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    const rvk::shell::MainFrameSettings* settings = views::GetViewContext().FrameSettings();
    const bool automation = settings && settings->Automation;

    const bool dvd = DvdForm();
    if (dvd) {
        drive.EndMeasureMode();
    } else if (state & kErrorTest) {
        drive.SendSerialCommand(kAnalyzerPoll);
        drive.Release();
    }
    if (state & (kErrorTest | kAnalogTest)) {
        doc.UpdateAllViews(nullptr, HINT_DISC_INFO);
        const uint32_t code = doc.WorkerHandle ? doc.WorkerHandle->GetExitCode() : 2;
        if (!NormalExitCode(code)) {
            doc.TestOutcomes[(state & kErrorTest) ? kErrorTestStatus : kAnalogStatus] = 4;
            block.Abort = 1;
            if (!automation) {
                char text[129];
                ScsiBaseDevice::FormatSenseText(ScsiResult(code), text, sizeof text);
                fw::AfxMessageBox(text, fw::MB_ICONSTOP);
            }
        }
    }
    if (state == kBlankTest && drive.m_state == kBlankTest) drive.StopScan();
    if (rvk::trace::Enabled())
        rvk::trace::Write(rvk::trace::Format(
            "pass ended: state 0x%x session %u worker %u abort %u sectors %u records %u", state,
            drive.m_session, doc.WorkerHandle ? doc.WorkerHandle->GetExitCode() : 2u,
            block.Abort.load(), block.PassReadSectors, PassRecords(block)));
    // The analyzer's records of the last seconds may still be on the line.
    // The DVD parity counts come with the sectors read, not from the analyzer's serial line.
    const bool records = (state & kErrorTest) && !dvd;
    const uint32_t expected = block.PassReadSectors / kSectorsPerSecond;
    if (records && !block.Abort)
        for (int i = 0; i < kRecordWaitRounds && PassRecords(block) < expected; ++i)
            fw::WaitAndPumpMessages(kRecordWaitRoundMs);
    if (state != kBlankTest) {
        if (context.ModulePresent()) {
            // An analog test's last records are asked for and read to the end.
            if (state & kAnalogTest)
                doc.TakeLastModuleRecords();
            else
                doc.ReadAnalogModule();
        }
        doc.ProcessSamples();
    }
    // Seconds without their records count as nothing: a stream that stopped would pass the
    // disc on what it never measured.
    if (records && !block.Abort && PassRecords(block) + kMissingRecordsAllowed < expected) {
        doc.TestOutcomes[kErrorTestStatus] = 4;
        block.Abort = 1;
        if (rvk::trace::Enabled())
            rvk::trace::Write(
                rvk::trace::Format("analyzer records: %u of %u", PassRecords(block), expected));
        if (!automation) fw::AfxMessageBox("Serial Port Error;\r\n Check Setup");
    }
    drive.m_state = kReady;
    doc.EvaluateAlarms();
    // A DVD test shows its end whatever follows: each kind is a test of its own.
    if (dvd) ShowTestComplete();
    // A stopped test is aborted before anything is saved, logged or sorted on its statuses.
    if (block.Abort) {
        if (state == kErrorTest) doc.TestOutcomes[kErrorTestStatus] = 4;
        if (state == kVerifyingTest)
            doc.TestOutcomes[kErrorTestStatus] = doc.TestOutcomes[kVerifyStatus] = 4;
        if (state == kBlankTest) doc.TestOutcomes[kBlankStatus] = 4;
        if (state == kAnalogTest) doc.TestOutcomes[kAnalogStatus] = 4;
    }
}

CRVKMainView::FurtherPass CRVKMainView::StartFurtherPass(uint32_t state) {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    if (!settings) return FurtherPass::None;
    const uint8_t kind = doc.DiscInfo.DiscKind;
    const uint32_t failedStatus = (state & kErrorTest) ? kErrorTestStatus : kAnalogStatus;
    const auto started = [&](bool ok) {
        if (ok) return FurtherPass::Started;
        doc.TestOutcomes[failedStatus] = 4;
        return FurtherPass::Failed;
    };

    // The next session, when the range reaches into it.
    if (TestsSessionByPass(kind) && (state & (kErrorTest | kAnalogTest))) {
        const uint32_t session = ++drive.m_session;
        const uint32_t sessions = std::min<uint32_t>(doc.DiscInfo.SessionCount, kTableSessions);
        if (session < sessions) {
            const uint32_t sessionStart = doc.SessionTable[session].Start;
            const uint32_t previousLeadOut = doc.TrackTable[session - 1][kLeadOutEntry].Start;
            const uint32_t leadOut = doc.TrackTable[session][kLeadOutEntry].Start;
            const uint32_t start = std::max(sessionStart, doc.StartAt);
            const uint32_t end = SessionPassEnd(doc, *settings);
            if (end > start) {
                drive.m_passStart = start;
                drive.m_passEnd = end;
                drive.m_passLength = end - start;
                // One point a second across the gap, so that the charts keep their time.
                const uint32_t gap =
                    sessionStart > previousLeadOut ? sessionStart - previousLeadOut : 0;
                doc.PadSessionGap(gap / kSectorsPerSecond + 1);
                if (state & kErrorTest) return started(doc.StartCircTest(start, end));
                const uint32_t last = leadOut && leadOut < end ? leadOut : end;
                if (last <= start) return FurtherPass::None;
                return started(doc.StartAnalogSessionPass(start, last - start));
            }
        }
    }

    // The audio part of a mixed-mode disc, once a test, when the range reaches it.
    if (kind == kDiscKindMixedMode && (state & kErrorTest) && !doc.AudioPassDone) {
        const uint32_t firstTrackStart = doc.TrackTable[0][doc.DiscInfo.FirstTrack].Start;
        const uint32_t leadOut = doc.TrackTable[0][kLeadOutEntry].Start;
        const uint32_t trim = settings->PostGapTest ? 150 : 300;
        uint32_t end = leadOut > trim ? leadOut - trim : 0;
        const uint32_t stop = doc.StopAt > firstTrackStart ? doc.StopAt - firstTrackStart : 0;
        end = std::min(end, stop);
        const uint32_t start = drive.m_mixedAudioStart;
        const uint32_t testStart =
            doc.StartAt > firstTrackStart ? doc.StartAt - firstTrackStart : 0;
        if (testStart < start && end > start) {
            if (doc.StartMixedAudioPass(start, end)) return FurtherPass::Started;
            doc.TestOutcomes[kErrorTestStatus] = 4;
            return FurtherPass::Failed;
        }
    }

    ShowTestComplete();

    if (const int disc = context.CalibrationDisc(); disc != 0) {
        ++doc.CalPassCount;
        if (doc.CalPassCount == 1) {
            frame.ShowCalibrationResults(1152, CalibrationTexts(doc));
            if (disc == 2 || disc == 3 || disc == 5) {
                if (disc == 2) {
                    doc.StartAt = 207000;
                    doc.StopAt = 216000;
                } else {
                    doc.StartAt = 247500;
                    doc.StopAt = 256450;
                }
                const auto* main = dynamic_cast<const CRVKMainView*>(context.MainTestView());
                WriteRangeFields(MediaMode == 1 && main && main->MsfDisplay &&
                                 kind != kDiscKindBlank);
                SharedForm().DiscId = drive.m_analyzerId + " " + (disc == 3 ? "Trk29" : "Trk26");
                doc.UpdateAllViews(nullptr, HINT_FORM_DATA);
                return started(StartTest());
            }
            SampleRingGuard guard;
            block.SampleCount = 0;
        } else {
            frame.ShowCalibrationResults(1157, CalibrationTexts(doc));
        }
        doc.CalPassCount = 0;
    }

    // The analog test that follows the error-rate test.
    if ((state & kErrorTest) && (settings->CDTests == 1 || settings->CDTests == 2) &&
        !(doc.TestsRun & 4)) {
        frame.FrameCommand(ID_SHOW_ANALOG);
        if (doc.StartAnalogTest(doc.StartAt, FollowOnAnalogEnd(doc, *settings)))
            return FurtherPass::Started;
        doc.TestOutcomes[kAnalogStatus] = 4;
        return FurtherPass::Failed;
    }
    return FurtherPass::None;
}

void CRVKMainView::FinishTest(uint32_t state) {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    if (!settings) return;
    const bool calibration = rvk::GetDocumentContext().CalibrationDisc() != 0;
    const auto saveAndPrint = [&] {
        if (!doc.SaveTestData()) fw::AfxMessageBox("File Save Failed", fw::MB_ICONERROR);
        if (settings->AutoPrintEnable) doc.AutoPrintResults();
    };

    if (!settings->Automation) {
        SetStatePane("NO DISC");
        frame.ActivateMainWindow();
        if (calibration) return;
        StopDiscPoll(doc);
        if (DvdForm()) {
            views::OpenTray(drive, state == kBlankTest);
        } else {
            if (state == kBlankTest)
                views::OpenTray(drive, true);
            else
                fw::WaitAndPumpMessages(2000);
            views::OpenTray(drive, true);
        }
        saveAndPrint();
        drive.m_state = kEjected;
        RestartDiscPoll(doc);
        return;
    }
    if (frame.NoAutoloader()) {
        // The operator changes the disc; the tail closes the tray. A CD test is not saved
        // here, a DVD test is saved and printed while the tray is open.
        fw::WaitAndPumpMessages(2500);
        views::OpenTray(drive, true);
        if (DvdForm()) {
            drive.m_state = kEjected;
            StopDiscPoll(doc);
            saveAndPrint();
            RestartDiscPoll(doc);
        }
        return;
    }
    if (!frame.Loader()) {
        StopDiscPoll(doc);
        if (!calibration) {
            fw::WaitAndPumpMessages(2000);
            views::OpenTray(drive, true);
        }
        SetStatePane("NO DISC");
        frame.ActivateMainWindow();
        drive.m_state = kEjected;
        saveAndPrint();
        RestartDiscPoll(doc);
        return;
    }
    // A file that could not be saved keeps its disc in the drive.
    if (!doc.SaveTestData()) return;
    if (settings->AutoPrintEnable) doc.AutoPrintResults();
    RunSortCycle();
}

void CRVKMainView::RunSortCycle() {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    CLoader* loader = frame.Loader();
    if (!settings || !loader) return;
    LoaderMutexHold hold(*loader);
    if (!hold.Held()) return;
    // The DVD eject is followed at once by the poll.
    if (!DvdForm()) fw::WaitAndPumpMessages(2000);
    views::OpenTray(drive, true);
    if (!DvdForm()) fw::WaitAndPumpMessages(5000);
    drive.PollDiscState();
    SetStatePane("NO DISC");

    const views::SortOutcome sorted = views::SortDisc(
        *loader, frame.Bins(), [&doc] { return DiscPassed(doc); }, settings->NoReject != 0);
    if (sorted != views::SortOutcome::Sorted) {
        views::CloseTray(drive, true);
        hold.Release();
        LoaderBox(views::SortFailureText(sorted));
        return;
    }
    const views::LoadOutcome loaded = views::LoadFromInputBin(*loader, frame.Bins());
    if (loaded != views::LoadOutcome::Loaded) {
        const bool letters = loader->m_model == kLoaderModel1 || loader->m_model == kLoaderModel3;
        if (loaded == views::LoadOutcome::OutOfDiscs && letters) loader->WaitReady(2);
        views::CloseTray(drive, true);
        hold.Release();
        LoaderBox(views::LoadFailureText(loaded));
        return;
    }
    // The disc poll sees the new disc; its reading starts the next test.
    views::CloseTray(drive, false);
    hold.Release();
    SetStatePane("LOAD DISC");
}

void CRVKMainView::EndTestTail(uint32_t state) {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings* settings = frame.FrameSettings();

    if (!DvdForm()) {
        drive.Release();
        block.Abort = 1;
        // The receiver ends on its own flag; the read worker has seen Abort.
        StopSerialReceiver(1000);
    }
    doc.TestState = kReady;
    if (TestShaDialog) {
        context.DeleteTestSignature();
        doc.UpdateAllViews(nullptr, HINT_DISC_INFO);
    }
    if (settings) {
        drive.m_speedIndex = uint32_t(DvdForm() ? settings->DVDSpeed : settings->CDSpeed);
        drive.SetSpeed();
    }
    if (rvk::trace::Enabled())
        rvk::trace::Write(rvk::trace::Format(
            "test ended: state 0x%x error %u analog %u blank %u verify %u grade %.0f", state,
            doc.TestOutcomes[kErrorTestStatus], doc.TestOutcomes[kAnalogStatus],
            doc.TestOutcomes[kBlankStatus], doc.TestOutcomes[kVerifyStatus],
            double(doc.ErrorRateResults[kErrorRateItems - 1])));
    if (settings && settings->Automation && frame.NoAutoloader()) {
        for (int i = 0; i < 65; ++i)
            fw::WaitAndPumpMessages(100);
        // Closes the tray on whatever disc the operator placed.
        views::CloseTray(drive, false);
    }
}

// The DVD chain: Sum8, then Sum1 from a posted message, the SL calibration disc's second pass,
// then the analog test; the end holds until the posted start has run.
CRVKMainView::FurtherPass CYRNMainView::StartFurtherPass(uint32_t state) {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& drive = *doc.m_pDevice;
    TestThreadBlock& block = g_testThreadBlock;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    views::ViewContext& frame = views::GetViewContext();
    const rvk::shell::MainFrameSettings* settings = frame.FrameSettings();
    if (!settings || state == kBlankTest) return FurtherPass::None;
    if (doc.MeasureKind == rvk::measure::kRunSum8 && Sum1Box()->isChecked()) {
        doc.MeasureKind = rvk::measure::kRunSum1;
        m_chainedState = state;
        fw::PostMessage(GetSafeHwnd(), WM_START_TEST, 0, 0);
        return FurtherPass::Posted;
    }
    if (context.CalibrationDisc() == 5) {
        ++doc.CalPassCount;
        if (doc.CalPassCount == 1) {
            doc.StartAt = 470000;
            doc.StopAt = 540000;
            frame.ShowCalibrationResults(1162, CalibrationTexts(doc));
            WriteRangeFields(false);
            SharedForm().DiscId = drive.m_analyzerId + " Band6";
            doc.UpdateAllViews(nullptr, HINT_FORM_DATA);
            if (StartTest()) return FurtherPass::Started;
            if (m_failedStatus >= 0) doc.TestOutcomes[size_t(m_failedStatus)] = 4;
            return FurtherPass::Failed;
        }
        frame.ShowCalibrationResults(1167, CalibrationTexts(doc));
    }
    {
        SampleRingGuard guard;
        block.SampleCount = 0;
    }
    doc.CalPassCount = 0;
    if (AnalogBox()->isChecked() && !(doc.RunKinds & rvk::measure::kRunAnalog)) {
        m_failedStatus = -1;
        if (StartAnalogKind(doc.StartAt, doc.StopAt)) return FurtherPass::Started;
        if (m_failedStatus < 0) return FurtherPass::None; // refused: the test finishes
        doc.TestOutcomes[kAnalogStatus] = 4;
        return FurtherPass::Failed;
    }
    drive.m_state = kReady;
    doc.MeasureKind = 0;
    return FurtherPass::None;
}
