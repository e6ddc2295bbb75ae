#include "CSha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "MainViewLink.h"
#include "MediaMode.h"
#include "StatusOutput.h"
#include "ToolStart.h"
#include "framework/CAnimateCtrl.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
using rvk::tools::ShaJob;

namespace {

constexpr uint32_t kCdWordsPerSector = 588;  // 2352 bytes
constexpr uint32_t kDvdWordsPerSector = 512; // 2048 bytes
constexpr uint32_t kCdSectorsPerRead = 25;
constexpr uint32_t kDvdSectorsPerRead = 16;
constexpr uint32_t kStateCreating = 0x1000;
constexpr uint32_t kStateValidating = 0x2000;
constexpr uint32_t kCopyProtectionCss = 1;

// The worker's progress, the percentage as the bits of a float in lParam.
constexpr uint32_t WM_SHA_PROGRESS = fw::WM_APP + 0x51;
// WM_COMMAND's lParam when the worker sends its last Stop.
constexpr intptr_t kFromWorker = 1;

// Percent of the disc read; a disc of no sectors has nothing to show.
float Percent(uint32_t lba, uint32_t totalSectors) {
    return totalSectors ? float(double(lba) / double(totalSectors) * 100.0) : 0.0f;
}

std::string PercentText(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", double(percent));
    return text;
}

} // namespace

// What one run reads and hashes, shared by the dialog and its worker. The worker reads only
// this, never the document, so the document stays the user-interface thread's.
struct CSha::Run {
    struct Piece {
        uint32_t lba = 0, count = 0;
        bool audio = false;
    };
    std::shared_ptr<ShaJob> job;
    std::vector<Piece> pieces;
    bool dvd = false;
    bool css = false;
    fw::WindowHandle dialog;
    // Written by the worker; read by the dialog after the worker's last message.
    float progress = 0;
};

CSha::CSha(QWidget* parent) : fw::CDialog(IDD, parent), m_job(std::make_shared<ShaJob>()) {
    setObjectName("CSha");
    setWindowTitle("Create Varnet Signature");
    m_job->engine = this;

    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_signature = new QLineEdit(this);
    m_signature->setObjectName(QString::number(IDC_SIGNATURE));
    m_signature->setMinimumWidth(330);
    m_animate = new fw::CAnimateCtrl(this);
    m_animate->setObjectName(QString::number(IDC_ANIMATE));
    m_start = new QPushButton("START", this);
    m_start->setObjectName(QString::number(IDC_START));
    m_stop = new QPushButton("STOP", this);
    m_stop->setObjectName(QString::number(IDC_STOP));
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("Close");
    m_start->setAutoDefault(false);
    m_stop->setAutoDefault(false);
    m_close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_signature);
    layout->addWidget(m_animate);
    layout->addLayout(buttons);

    QObject::connect(m_start, &QPushButton::clicked, [this] { OnStart(); });
    QObject::connect(m_stop, &QPushButton::clicked, [this] { OnStop(); });
    QObject::connect(m_close, &QPushButton::clicked, [this] { OnCancel(); });
}

CSha::~CSha() {
    m_destroying = true;
    if (m_job) m_job->abort = 1;
    // The worker uses the job, the engine and the drive: it must end before they go. It may
    // be waiting for a message box, so the user interface goes on meanwhile.
    while (m_worker && m_worker->IsRunning())
        fw::WaitAndPumpMessages(10);
    m_worker.reset();
}

void CSha::InitDigest() {
    ShaEngine::InitDigest();
}

void CSha::FormatDigest() {
    DigestText = ShaEngine::FormatDigest();
}

void CSha::DoDataExchange(fw::CDataExchange&) {
    // The animation control (1074) is a member made with the dialog; nothing else is bound.
}

bool CSha::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    Document = rvk::GetDocumentContext().CurrentDocument();
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    if (CreateMode) {
        SetStatus("Press START to begin");
    } else {
        setWindowTitle("Validate Disc");
        SetStatus("Enter Varnet signature and press START");
        m_signature->setText(QString::fromStdString(Document ? Document->DiscSignature : ""));
        m_signature->setFocus();
    }
    if (!m_animate->Open(kAnimationResource)) fw::AfxMessageBox("AVI Failure");
    m_animate->hide();
    return true;
}

void CSha::SetStatus(const char* text) {
    m_status->setText(text);
}

void CSha::SetTestState(uint32_t state) {
    if (Document) Document->TestState = state;
}

void CSha::OnStart() {
    if (m_running || !Document) return;
    CRVKDoc& doc = *Document;
    if (!rvk::tools::DriveReadyForTool(doc)) return;
    CRVKDevice& device = *doc.m_pDevice;
    rvk::StatusOutput* status = rvk::GetDocumentContext().Status();

    m_start->setEnabled(false);
    m_stop->setEnabled(true);
    doc.ProgressPercent = 0;
    if (status) status->SetPaneText(3, PercentText(0));
    if (CreateMode) {
        SetStatus("Creating Varnet Signature...");
        SetTestState(kStateCreating);
        if (status) status->SetPaneText(1, "CREATE VS");
    } else {
        SetStatus("Validating Varnet Signature...");
        SetTestState(kStateValidating);
        if (status) status->SetPaneText(1, "VALIDATE VS");
    }

    AudioFlag = doc.DiscInfo.DiscKind == 1;
    device.m_passStart = 0;
    device.m_testLength = doc.DiscInfo.SectorCount;

    // A new job for the run; the last run's worker has ended.
    m_job = std::make_shared<ShaJob>();
    ShaJob& job = *m_job;
    job.device = &device;
    job.engine = this;
    job.document = &doc;
    job.totalSectors = doc.DiscInfo.SectorCount;
    job.create = uint32_t(CreateMode);
    rvk::tools::BeginDigest(job);

    auto run = std::make_shared<Run>();
    run->job = m_job;
    run->dvd = MediaMode == kMediaDvd;
    run->css = doc.CopyProtectionType() == kCopyProtectionCss;
    run->dialog = GetSafeHwnd();
    // Every session from its first track to its lead-out; the gaps between sessions are not
    // read. The read address counts from the first track of the first session.
    const uint32_t base = doc.TrackTable[0][doc.SessionTable[0].FirstTrack].Start;
    const int sessions = std::min<int>(doc.DiscInfo.SessionCount, kTableSessions);
    for (int s = 0; s < sessions; ++s) {
        const uint32_t start = doc.TrackTable[s][doc.SessionTable[s].FirstTrack].Start;
        const uint32_t end = doc.TrackTable[s][kLeadOutEntry].Start;
        Run::Piece piece;
        piece.lba = start - base;
        piece.count = end > start ? end - start : 0;
        piece.audio = doc.DiscInfo.DiscKind == 16 ? s == 0 : AudioFlag != 0;
        run->pieces.push_back(piece);
    }

    m_animate->show();
    m_animate->Play(0, fw::CAnimateCtrl::kLastFrame, -1);
    m_run = run;
    m_running = true;
    m_worker = fw::WorkerThread::Start([run] { return ShaThreadProc(*run); });
    if (!m_worker) {
        m_running = false;
        m_run.reset();
        m_animate->Stop();
        m_animate->hide();
        SetTestState(kStateReady);
        m_start->setEnabled(true);
        m_stop->setEnabled(false);
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
    }
}

uint32_t CSha::ShaThreadProc(Run& run) {
    ShaJob& job = *run.job;
    CRVKDevice& device = *job.device;
    if (run.css) device.SetMeasureMode(false);
    const uint32_t perRead = run.dvd ? kDvdSectorsPerRead : kCdSectorsPerRead;
    const uint32_t wordsPerSector = run.dvd ? kDvdWordsPerSector : kCdWordsPerSector;
    uint32_t lba = 0, updates = 0;
    for (const Run::Piece& piece : run.pieces) {
        if (job.abort) break;
        lba = piece.lba;
        uint32_t count = piece.count;
        while (count > 0 && !job.abort) {
            const uint32_t n = std::min(count, perRead);
            ScsiResult result;
            if (run.dvd)
                result = device.Read10(lba, n);
            else if (piece.audio)
                result = device.ReadCdda(lba, n, true);
            else
                result = device.ReadRaw12(lba, n);
            if (result != SCSI_OK) {
                job.abort = 1;
                break;
            }
            count -= n;
            lba += n;
            job.data = device.m_pTransferBuffer;
            job.wordCount = wordsPerSector * n;
            rvk::tools::ShaUpdate(job);
            // After the 1st, 11th, 21st ... update of the run.
            if (updates++ % 10 == 0)
                fw::PostMessage(run.dialog, WM_SHA_PROGRESS, 0,
                                intptr_t(std::bit_cast<uint32_t>(Percent(lba, job.totalSectors))));
        }
    }
    rvk::tools::ShaFinal(job);
    run.progress = Percent(lba, job.totalSectors);
    if (run.css) device.EndMeasureMode();
    if (!job.abort) {
        job.completed = 1;
        run.progress = std::max(run.progress, 100.0f);
    }
    // Posted, not sent: the user-interface thread may itself be waiting for this worker.
    fw::PostMessage(run.dialog, fw::WM_COMMAND, IDC_STOP, kFromWorker);
    return 0;
}

intptr_t CSha::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (m_destroying) return 0;
    if (msg == WM_SHA_PROGRESS) {
        if (m_running && Document)
            Document->ProgressPercent = std::bit_cast<float>(uint32_t(lParam));
        return 0;
    }
    if (msg == fw::WM_COMMAND && wParam == uintptr_t(IDC_STOP)) {
        if (lParam == kFromWorker)
            OnRunEnded();
        else
            OnStop();
    }
    return 0;
}

void CSha::OnStop() {
    if (!m_running) return;
    // The worker ends after its current read; until then Start stays off, so that no second
    // worker can feed this engine.
    m_job->abort = 1;
    m_stop->setEnabled(false);
    if (Document) Document->TestOutcomes[kVerifyStatus] = 4;
    SetStatus("*** Aborted ***");
}

void CSha::OnRunEnded() {
    if (!m_running) return;
    m_running = false;
    m_worker.reset(); // it has posted its last message and is ending
    const std::shared_ptr<Run> run = std::move(m_run);
    ShaJob& job = *run->job;
    CRVKDoc* doc = Document;
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    rvk::StatusOutput* status = context.Status();

    if (doc) doc->ProgressPercent = run->progress;
    if (job.completed) {
        if (status) {
            status->SetPaneText(3, PercentText(run->progress));
            status->SetProgress(int(run->progress));
        }
        SetStatus("*** Done ***");
        FormatDigest();
        if (doc) doc->DiscSignature = DigestText;
        if (CreateMode) {
            m_signature->setText(QString::fromStdString(DigestText));
        } else {
            // Exactly as typed: a signature in lower case is not this disc's.
            const bool same = m_signature->text().toStdString() == DigestText;
            if (doc) doc->TestOutcomes[kVerifyStatus] = same ? 2 : 3;
            m_signature->setText(same ? "Disc is Validated" : "Validation Failed");
            if (rvk::MainViewLink* view = context.MainTestView())
                view->SetDlgItemText(1019, same ? "PASS" : "FAIL");
        }
    } else {
        job.abort = 1;
        if (doc) doc->TestOutcomes[kVerifyStatus] = 4;
        SetStatus("*** Aborted ***");
    }
    m_animate->Stop();
    SetTestState(kStateReady);
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    if (m_closing) DestroyWindow();
}

bool CSha::EndRun(uint32_t ms) {
    if (!m_running) return true;
    m_job->abort = 1;
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const uint64_t end = clock.Milliseconds() + ms;
    while (m_running && clock.Milliseconds() < end)
        fw::WaitAndPumpMessages(10);
    return !m_running;
}

void CSha::OnCancel() {
    if (m_running) {
        // The worker still uses the job and the engine: abort it, hide, and go once its last
        // message has come.
        m_job->abort = 1;
        m_closing = true;
        hide();
        return;
    }
    DestroyWindow();
}

void CSha::PostNcDestroy() {
    if (OnDestroyed) OnDestroyed();
    deleteLater();
}

std::unique_ptr<CSha> CSha::CreateTestEngine(CRVKDoc* document) {
    auto engine = std::make_unique<CSha>(nullptr);
    engine->Document = document;
    ShaJob& job = engine->Job();
    job.device = document ? document->m_pDevice : nullptr;
    job.document = document;
    job.engine = engine.get();
    rvk::tools::BeginDigest(job);
    job.data = job.device ? job.device->m_pTransferBuffer : nullptr;
    return engine;
}

void CSha::HashTestSectors(const uint8_t* data, uint32_t sectors) {
    ShaJob& job = Job();
    job.data = data;
    job.wordCount = (MediaMode == kMediaDvd ? kDvdWordsPerSector : kCdWordsPerSector) * sectors;
    rvk::tools::ShaUpdate(job);
}

uint32_t CSha::CloseTestDigest(bool aborted, bool quickScan) {
    ShaJob& job = Job();
    uint32_t verify = 4;
    if (quickScan) {
        verify = 0;
    } else if (!aborted) {
        job.completed = 1;
        rvk::tools::ShaFinal(job);
        FormatDigest();
        verify = Document && Document->DiscSignature == DigestText ? 2 : 3;
    }
    if (Document) Document->TestOutcomes[kVerifyStatus] = verify;
    return verify;
}
