/*
 * Compares a copy disc with a master disc or image file for a Qt view. OnStart checks the choices
 * and drives on the user interface thread, fills a Run with a plan and hands it to a worker
 * through StartWorker. The worker reads both sides, leaves its counters in the Run's context,
 * stores its status and posts IDC_STOP back as its last act. OnMessage takes that to
 * OnWorkerEnded, which joins the thread, copies the results to the document and makes the drives
 * ready again. Stopping only raises the context's abort flag, and OnDestroy must see the worker
 * finish before it releases the drives.
 */
#include "CVerify.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

#include "CMasterDrive.h"
#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "CViewDisc.h"
#include "CommandIds.h"
#include "DocumentContext.h"
#include "MediaMode.h"
#include "ViewHint.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/WaitBox.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace image = rvk::image;
namespace verify = rvk::verify;
using image::ReadForm;

IMPLEMENT_DYNCREATE(CVerify, CViewWidget)

std::function<CVerify::Machine()> CVerify::MachineSource;

namespace {

// Written to the master, the copy drive and the document during a run. OnInitialUpdate tests it as
// a bit, while the start checks compare the whole state with kStateReady.
constexpr uint32_t kStateVerifying = 0x40;
// The lParam that tells the worker's end message from a request to stop, since both arrive as
// IDC_STOP.
constexpr intptr_t kFromWorker = 1;
// Upper limit in bytes of one image read. With blocks of 2048 bytes that is 32 blocks; a larger
// request is answered with fewer blocks than asked.
constexpr uint32_t kImageBufferSize = 65536;

// Narrows to int first, so only values within int's range appear unchanged. Negative offsets keep
// their sign, which matters because OnStart reads the offset back from the text field.
std::string Number(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", int(value));
    return text;
}

} // namespace

// One run, shared by the view and its worker; the worker reads and writes only this.
struct CVerify::Run {
    // Counters and the bad-block ring flow from worker to view through atomics; abort flows the
    // other way.
    verify::VerifyContext context;
    // Must be complete before StartWorker, as the worker reads it without a lock.
    verify::VerifyPlan plan;
    bool dvd = false;
    bool image = false;
    // Neither drive is owned by the run, so both must outlive the worker.
    CRVKDevice* device = nullptr;
    CMasterDrive* master = nullptr;
    char copyLetter = '?', masterLetter = '?';
    // Opened by OnStart on the user interface thread, then closed by the worker, or by
    // EndRefusedStart if no worker gets going.
    fw::CFile imageFile;
    fw::WindowHandle view;
    // Written by the worker before its last message.
    uint32_t status = 0;
};

// The object names of the controls are their decimal control ids, so a control can be found by its
// id.
CVerify::CVerify() {
    setObjectName("CVerify");
    m_block = new QLabel("0", this);
    m_block->setObjectName(QString::number(IDC_BLOCK));
    m_errors = new QLabel("0", this);
    m_errors->setObjectName(QString::number(IDC_ERRORS));
    m_masterList = new QComboBox(this);
    m_masterList->setObjectName(QString::number(IDC_MASTER));
    m_copy = new QLabel(this);
    m_copy->setObjectName(QString::number(IDC_COPY));
    m_offset = new QLineEdit("0", this);
    m_offset->setObjectName(QString::number(IDC_OFFSET));
    m_unit = new QLabel("Sectors", this);
    m_unit->setObjectName(QString::number(IDC_UNIT));
    m_badBlocks = new QListWidget(this);
    m_badBlocks->setObjectName(QString::number(IDC_BAD_BLOCKS));
    m_start = new QPushButton("Start", this);
    m_start->setObjectName(QString::number(IDC_START));
    m_stopButton = new QPushButton("Stop", this);
    m_stopButton->setObjectName(QString::number(IDC_STOP));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Master:", this), 0, 0);
    grid->addWidget(m_masterList, 0, 1);
    grid->addWidget(new QLabel("Copy:", this), 1, 0);
    grid->addWidget(m_copy, 1, 1);
    grid->addWidget(new QLabel("Copy Offset:", this), 2, 0);
    grid->addWidget(m_offset, 2, 1);
    grid->addWidget(m_unit, 2, 2);
    grid->addWidget(new QLabel("Logical Block:", this), 3, 0);
    grid->addWidget(m_block, 3, 1);
    grid->addWidget(new QLabel("Byte Errors:", this), 4, 0);
    grid->addWidget(m_errors, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_badBlocks, 1);
    layout->addLayout(buttons);
    QObject::connect(m_start, &QPushButton::clicked, [this] { OnStart(); });
    QObject::connect(m_stopButton, &QPushButton::clicked, [this] { OnStop(); });
    // Fires for changes made by code as well as by the user, which is why OnInitialUpdate blocks
    // the signals while it fills the list.
    QObject::connect(m_masterList, &QComboBox::currentIndexChanged,
                     [this](int) { OnSelchangeMaster(); });
    QObject::connect(m_badBlocks, &QListWidget::itemDoubleClicked,
                     [this](QListWidgetItem*) { OnDblclkBadBlocks(); });
}

// OnDestroy does its work once, so an earlier explicit call leaves nothing to do here.
CVerify::~CVerify() {
    OnDestroy();
}

// Stays true after the thread has finished until OnWorkerEnded or OnDestroy drops m_worker. That
// gap keeps OnStart from replacing m_run before its results are collected.
bool CVerify::Running() const {
    return m_worker != nullptr;
}

// '?' stands for no known drive; OnInitialUpdate then leaves no letter out of the master list.
char CVerify::CopyLetter() const {
    return m_pDevice && m_pDevice->m_pRecord ? char(m_pDevice->m_pRecord->m_driveLetter) : '?';
}

// Either a letter with a colon, of which OnStart takes the first character, or the word Image.
std::string CVerify::MasterChoice() const {
    return m_masterList->currentText().toStdString();
}

void CVerify::OnInitialUpdate() {
    CViewWidget::OnInitialUpdate();
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    m_pDevice = m_pDoc ? m_pDoc->m_pDevice : nullptr;
    const Machine machine = MachineSource ? MachineSource() : Machine{};
    // The machine's setting wins when there is one; otherwise the view's own default applies.
    m_master = std::make_unique<CMasterDrive>(machine.masterDriveReadCd ? *machine.masterDriveReadCd
                                                                        : m_masterReadCd);
    const char copy = CopyLetter();
    m_copy->setText(QString(QChar::fromLatin1(copy)) + ":");
    {
        // Clearing and filling the list changes its current index, which would otherwise call
        // OnSelchangeMaster.
        const QSignalBlocker quiet(m_masterList);
        m_masterList->clear();
        // The copy's own drive is left out. Letters DEF with the copy in E give D:, F: and Image;
        // with no other drive, Image is the sole entry and becomes the selection.
        for (char letter : machine.cdromLetters)
            if (letter != copy) m_masterList->addItem(QString(QChar::fromLatin1(letter)) + ":");
        m_masterList->addItem("Image");
        m_masterList->setCurrentIndex(0);
    }
    // A document already marked as verifying keeps its error count and the view its Stop button.
    if (m_pDoc && !(m_pDoc->TestState & kStateVerifying)) {
        m_pDoc->DiscInfo.VerifyByteErrors = 0;
        m_stopButton->setEnabled(false);
        m_block->setText("0");
        m_errors->setText("0");
    }
}

// Keeps the three records of the state in step. Each may be missing when a view has no document or
// drive.
void CVerify::SetStates(uint32_t state) {
    if (m_master) m_master->m_state = state;
    if (m_pDevice) m_pDevice->m_state = state;
    if (m_pDoc) m_pDoc->TestState = state;
}

// The way out for a start given up after m_run is set. It closes the image file and drops the run,
// so ShowCounters falls back to the document's error count. The buttons are not its concern:
// StartWorker restores them itself.
void CVerify::EndRefusedStart() {
    SetStates(kStateReady);
    if (m_run) m_run->imageFile.Close();
    m_run.reset();
}

// Checks run from cheap to costly: file, range and drive letters first, then attaching and polling
// the master, then the audio search. A refusal shows its reason, where there is one to show, and
// leaves no worker behind.
void CVerify::OnStart() {
    if (Running() || !m_pDoc || !m_pDevice || m_destroyed) return;
    CRVKDoc& doc = *m_pDoc;
    const bool dvd = MediaMode == kMediaDvd;
    const std::string choice = MasterChoice();
    const bool toImage = choice == "Image";
    // Shared ownership, because the worker's lambda holds a reference of its own besides m_run.
    auto run = std::make_shared<Run>();
    run->dvd = dvd;
    run->image = toImage;
    run->device = m_pDevice;
    run->master = m_master.get();
    run->copyLetter = CopyLetter();
    run->masterLetter = toImage ? '?' : choice.empty() ? '?' : choice[0];
    run->view = GetSafeHwnd();
    // Cancelling or failing to open the file returns before m_run is replaced, so the previous
    // run's counters and list stay on display.
    if (toImage) {
        fw::FileDialogRequest request;
        request.title = "Select Image File";
        request.defaultExtension = "iso";
        request.filters = {{"Image Files *.iso", "*"}};
        request.fileName = m_imagePath;
        const std::optional<std::string> chosen = fw::ShowFileDialog(request);
        if (!chosen || chosen->empty()) return;
        m_imagePath = *chosen;
        if (!run->imageFile.Open(m_imagePath, fw::CFile::modeRead)) {
            char text[600];
            std::snprintf(text, sizeof text, "Cannot open %s.", m_imagePath.c_str());
            fw::AfxMessageBox(text);
            return;
        }
    }
    // From here each refusal has to go through EndRefusedStart. m_listed restarts with the new
    // run's ring, or ShowCounters would begin at the old position.
    m_run = run;
    m_listed = 0;
    doc.ProgressPercent = 0;
    m_badBlocks->clear();
    // This start value means there is nothing to verify from; the start is dropped without a
    // message.
    if (doc.StartAt == UINT32_MAX) return EndRefusedStart();

    // Kept in a member because StartImageVerify plans from the same facts.
    m_facts = image::DiscFactsOf(doc, dvd);
    const image::ImageLayout layout = image::ImageLayout::ForDisc(m_facts);
    // The range is planned twice: here without an offset, just to learn of a refusal, and again
    // for the run itself once the offset is known.
    verify::VerifyRange range;
    range.startAt = doc.StartAt;
    range.stopAt = doc.StopAt;
    range.discAtOnce = doc.DiscInfo.RecordMode == kRecordDiscAtOnce;
    // An empty or reversed range is refused before any drive is used.
    const verify::VerifyPlan check = verify::PlanVerify(layout, m_facts, range);
    if (!check.refusal.empty()) {
        fw::AfxMessageBox(check.refusal);
        return EndRefusedStart();
    }
    // An image run is exempt: its master letter is '?', which would equal the letter of a copy
    // without a drive record.
    if (!toImage && run->masterLetter == run->copyLetter) {
        fw::AfxMessageBox("Master and Copy are same drive");
        return EndRefusedStart();
    }
    if (toImage) return StartImageVerify();

    // The master stays attached from run to run until another one is selected or the view goes.
    if (!m_masterAttached) {
        const Machine machine = MachineSource ? MachineSource() : Machine{};
        CScsiDevice* record = nullptr;
        // The search does not stop at a match, so the last device with the letter is taken.
        for (uint32_t i = 0; machine.devices && i < machine.devices->m_deviceCount; ++i) {
            CScsiDevice* d = machine.devices->GetDevice(i);
            if (d && char(d->m_driveLetter) == run->masterLetter) record = d;
        }
        if (!record || m_master->Attach(record) != SCSI_OK) {
            fw::AfxMessageBox("Could not open Master Drive");
            return EndRefusedStart();
        }
        m_masterAttached = true;
    }
    // The audio probe reads CD-DA: a DVD has none.
    if (!dvd) m_master->SetAudioMode();
    if (m_master->PollDiscState() == kStateNoDisc) {
        fw::AfxMessageBox("No Disc in Master Drive");
        return EndRefusedStart();
    }
    // Polled afresh: this second answer decides whether the drive is ready, not the one used for
    // the missing disc.
    if (m_master->PollDiscState() != kStateReady) {
        fw::AfxMessageBox("Master Drive is Busy");
        return EndRefusedStart();
    }
    if (doc.TestState == kStateNoDisc) {
        fw::AfxMessageBox("No Disc in Copy Drive");
        return EndRefusedStart();
    }
    if (doc.TestState != kStateReady) {
        fw::AfxMessageBox("Copy Drive is Busy");
        return EndRefusedStart();
    }
    uint32_t masterLast = 0, copyLast = 0, block = 0;
    m_master->ReadCapacity(&masterLast, &block);
    m_pDevice->ReadCapacity(&copyLast, &block);
    // Unequal lengths are a warning only. Any answer but OK gives up the start.
    if (masterLast != copyLast &&
        fw::AfxMessageBox("Warning: Discs are not the same Length;\n\r          Continue?",
                          fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK)
        return EndRefusedStart();

    m_master->m_speedIndex = m_pDevice->m_speedIndex;
    doc.DiscInfo.VerifyByteErrors = 0;
    // An offset typed by the user is not used against a master disc. Only SynchronizeAudio may put
    // another value here, and it does so in bytes.
    m_offset->setText("0");
    SetStates(kStateVerifying);
    if (layout.AudioFirst()) {
        if (!SynchronizeAudio()) return EndRefusedStart();
    } else {
        m_unit->setText("Sectors");
    }
    // The text field carries the result of SynchronizeAudio; without a search it still holds the 0
    // set above.
    range.offsetBytes = int32_t(m_offset->text().toLongLong());
    run->plan = verify::PlanVerify(layout, m_facts, range);
    m_total = run->plan.TotalBlocks();
    StartWorker();
}

// Finds how far the two drives' audio data are shifted against each other and leaves the shift in
// the offset field, where OnStart picks it up. False means the start is to be given up; the
// message has then been shown or the user has declined.
bool CVerify::SynchronizeAudio() {
    // Optional so that the wait box can be taken down before a message box asks for an answer.
    std::optional<fw::WaitBox> box;
    box.emplace("Synchronizing Drives...");
    CRVKDevice& copy = *m_pDevice;
    CMasterDrive& master = *m_master;
    verify::SyncReads reads;
    // A null pointer reports failure and result carries the code. On success the pointer is to the
    // drive's own transfer buffer, not to a copy.
    reads.copy = [&copy](uint32_t lba, uint32_t count, uint32_t& result) -> const uint8_t* {
        result = copy.ReadCdda(lba, count, true);
        return result == SCSI_OK ? copy.m_pTransferBuffer : nullptr;
    };
    reads.master = [&master](uint32_t lba, uint32_t count, uint32_t& result) -> const uint8_t* {
        result = master.ReadCdda(lba, count, false);
        return result == SCSI_OK ? master.m_pTransferBuffer : nullptr;
    };
    const verify::SyncResult sync = verify::SynchronizeAudio(
        reads, m_run->plan.regions.empty() ? 16 : m_run->plan.regions[0].count);
    int64_t offset = sync.Offset();
    switch (sync.end) {
    case verify::SyncEnd::Found:
        break;
    // A read that fails ends the start outright, whereas a search that merely finds nothing leaves
    // the choice to the user.
    case verify::SyncEnd::MasterRefused:
    case verify::SyncEnd::ReadFailed:
        box.reset();
        fw::AfxMessageBox("Cannot Synchronize Drives.", fw::MB_ICONERROR);
        return false;
    case verify::SyncEnd::CopySilent:
    case verify::SyncEnd::MasterNotFound:
        box.reset();
        if (fw::AfxMessageBox("Cannot Synchronize Drives.\n\rContinue Anyway?",
                              fw::MB_YESNO | fw::MB_ICONERROR) != fw::IDYES)
            return false;
        // Nothing was found on the copy: it is compared as it stands.
        if (sync.end == verify::SyncEnd::CopySilent) offset = 0;
        break;
    }
    // Still up only when the search succeeded; resetting an empty optional does nothing.
    box.reset();
    // Shown before the limit is tested, so the user can see the offset that was refused. Exactly
    // the limit, in either direction, is accepted.
    m_offset->setText(QString::fromStdString(Number(offset)));
    m_unit->setText("Bytes");
    if (offset > verify::kMaxOffsetBytes || offset < -verify::kMaxOffsetBytes) {
        fw::AfxMessageBox("Offset too large; cannot proceed");
        return false;
    }
    return true;
}

// The image counterpart of the second half of OnStart. No master drive is touched, and the offset
// typed by the user counts, in blocks rather than bytes.
void CVerify::StartImageVerify() {
    CRVKDoc& doc = *m_pDoc;
    if (doc.TestState == kStateNoDisc) {
        fw::AfxMessageBox("No Disc in Copy Drive");
        return EndRefusedStart();
    }
    if (doc.TestState != kStateReady) {
        fw::AfxMessageBox("Copy Drive is Busy");
        return EndRefusedStart();
    }
    doc.DiscInfo.VerifyByteErrors = 0;
    // A synchronisation's byte offset is no block offset for the image.
    if (m_unit->text() == "Bytes") {
        m_offset->setText("0");
        m_unit->setText("Sectors");
    }
    verify::VerifyRange range;
    range.startAt = doc.StartAt;
    range.stopAt = doc.StopAt;
    range.discAtOnce = doc.DiscInfo.RecordMode == kRecordDiscAtOnce;
    range.image = true;
    // Text that is not a number converts to 0, meaning no offset.
    range.offsetBlocks = m_offset->text().toLongLong();
    m_run->plan = verify::PlanVerify(image::ImageLayout::ForDisc(m_facts), m_facts, range);
    // Tested again because the image flag and block offset were not part of the plan OnStart
    // checked.
    if (!m_run->plan.refusal.empty()) {
        fw::AfxMessageBox(m_run->plan.refusal);
        return EndRefusedStart();
    }
    m_total = m_run->plan.TotalBlocks();
    // SetStates is not used here, since the master drive takes no part.
    if (m_pDevice) m_pDevice->m_state = kStateVerifying;
    doc.TestState = kStateVerifying;
    StartWorker();
}

void CVerify::StartWorker() {
    m_stopButton->setEnabled(true);
    m_start->setEnabled(false);
    // The lambda keeps this copy, so the Run lives as long as the thread even if the view drops
    // m_run.
    std::shared_ptr<Run> run = m_run;
    m_worker = fw::WorkerThread::Start(
        [run] { return run->image ? ImageVerifyThread(*run) : DiscVerifyThread(*run); });
    // No thread means no end message will come, so the buttons and states are put back here.
    if (!m_worker) {
        fw::AfxMessageBox("Cannot start thread", fw::MB_ICONSTOP);
        m_stopButton->setEnabled(false);
        m_start->setEnabled(true);
        EndRefusedStart();
    }
}

namespace {

// Forms other than Cdda and Raw are read with Read10. Null means failure, with the code in result.
const uint8_t* CopyRead(CRVKDevice& device, ReadForm form, uint32_t lba, uint32_t count,
                        uint32_t& result) {
    if (form == ReadForm::Cdda)
        result = device.ReadCdda(lba, count, false);
    else if (form == ReadForm::Raw)
        result = device.ReadRaw12(lba, count);
    else
        result = device.Read10(lba, count);
    return result == SCSI_OK ? device.m_pTransferBuffer : nullptr;
}

// Called on the worker, which waits here until the box is answered. For letter E the caption reads
// "Drive E: ".
void ShowReadFailure(char letter, uint32_t result) {
    char text[256];
    ScsiBaseDevice::FormatSenseText(result, text, sizeof text);
    const std::string caption = std::string("Drive ") + letter + ": ";
    fw::MessageBox(text, caption, fw::MB_ICONERROR);
}

// The status is settled before the box appears, so a Stop pressed while the box is open does not
// turn a finished run into an aborted one.
uint32_t EndRun(verify::VerifyContext& context, const verify::VerifyOutcome& outcome) {
    const uint32_t status =
        verify::VerifyStatusOf(outcome, context.byteErrors.load(), context.abort.load() != 0);
    fw::AfxMessageBox("Verify Test Finished", fw::MB_ICONASTERISK);
    return status;
}

} // namespace

uint32_t CVerify::DiscVerifyThread(Run& run) {
    verify::VerifySources sources;
    sources.copy = [&run](ReadForm form, uint32_t lba, uint32_t count, uint32_t& result) {
        return CopyRead(*run.device, form, lba, count, result);
    };
    // The image block number is ignored for a disc. got is set even when the read fails, because
    // the null pointer alone reports that.
    sources.master = [&run](ReadForm form, uint32_t lba, uint64_t, uint32_t count, uint32_t& result,
                            uint32_t& got) -> const uint8_t* {
        CMasterDrive& m = *run.master;
        if (form == ReadForm::Cdda)
            result = m.ReadCdda(lba, count, false);
        else if (form == ReadForm::Raw)
            result = m.ReadRaw12(lba, count);
        else
            result = m.Read10(lba, count);
        got = count;
        return result == SCSI_OK ? m.m_pTransferBuffer : nullptr;
    };
    const verify::VerifyOutcome outcome =
        verify::RunVerify(run.plan, run.dvd, false, sources, run.context);
    if (outcome.end == verify::VerifyEnd::CopyFailed)
        ShowReadFailure(run.copyLetter, outcome.result);
    if (outcome.end == verify::VerifyEnd::MasterFailed)
        ShowReadFailure(run.masterLetter, outcome.result);
    // Stored before the message is posted, as OnWorkerEnded reads it once it has joined the
    // thread.
    run.status = EndRun(run.context, outcome);
    // Posted, not sent: its handler waits for this thread to end, so waiting for the handler here
    // would deadlock.
    fw::PostMessage(run.view, fw::WM_COMMAND, IDC_STOP, kFromWorker);
    return 0;
}

uint32_t CVerify::ImageVerifyThread(Run& run) {
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kImageBufferSize);
    } catch (const std::bad_alloc&) {
        fw::AfxMessageBox("Unable to allocate memory", fw::MB_ICONERROR);
        // The same outcome OnDestroy records for a run it cuts short. This path must also post the
        // end message, or the view would count as running for good.
        run.status = 4;
        run.imageFile.Close();
        fw::PostMessage(run.view, fw::WM_COMMAND, IDC_STOP, kFromWorker);
        return 0;
    }
    const uint32_t blockSize = image::BlockSizeOf(run.dvd);
    verify::VerifySources sources;
    sources.copy = [&run](ReadForm form, uint32_t lba, uint32_t count, uint32_t& result) {
        return CopyRead(*run.device, form, lba, count, result);
    };
    // Locates data by image block alone; form and disc address play no part. It reports no read
    // error: a failed seek or the end of the file shows up as got being smaller than count.
    sources.master = [&](ReadForm, uint32_t, uint64_t imageBlock, uint32_t count, uint32_t& result,
                         uint32_t& got) -> const uint8_t* {
        const size_t want = std::min<size_t>(size_t(count) * blockSize, buffer.size());
        result = 0;
        if (run.imageFile.Seek(int64_t(imageBlock * blockSize), fw::CFile::begin) < 0) {
            got = 0;
            return buffer.data();
        }
        // Only whole blocks count. With 2048-byte blocks, 10 wanted and 5000 bytes read, got is 2
        // and the remaining 904 bytes are ignored.
        got = uint32_t(run.imageFile.Read(buffer.data(), want) / blockSize);
        return buffer.data();
    };
    const verify::VerifyOutcome outcome =
        verify::RunVerify(run.plan, run.dvd, true, sources, run.context);
    if (outcome.end == verify::VerifyEnd::ImageEnded) {
        char text[64];
        std::snprintf(text, sizeof text, "Image file ends at block %d", int(outcome.imageEndBlock));
        fw::AfxMessageBox(text, fw::MB_ICONERROR);
    }
    buffer.clear();
    // Closed before EndRun, so the file is not held open while the final box waits for the user.
    run.imageFile.Close();
    run.status = EndRun(run.context, outcome);
    fw::PostMessage(run.view, fw::WM_COMMAND, IDC_STOP, kFromWorker);
    return 0;
}

// Messages are dropped once m_destroyed is set because OnDestroy pumps them while it waits: the
// worker's end message handled then would reset m_worker under that loop.
intptr_t CVerify::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // A view going away ends its run itself.
    if (m_destroyed) return 0;
    if (msg == fw::WM_COMMAND && wParam == uintptr_t(IDC_STOP)) {
        if (lParam == kFromWorker)
            OnWorkerEnded();
        else
            OnStop();
        return 0;
    }
    return CViewWidget::OnMessage(msg, wParam, lParam);
}

// Start stays disabled until OnWorkerEnded, because the worker may still be inside a drive read.
void CVerify::OnStop() {
    if (m_run) m_run->context.abort = 1;
    m_stopButton->setEnabled(false);
}

// Ignores an end message that has no run or worker to match.
void CVerify::OnWorkerEnded() {
    if (!m_worker || !m_run) return;
    // The worker posts its message just before returning, so it may still be running for a moment.
    // After the join its status can be read without a lock.
    m_worker->Wait(rvk::sync::kInfinite);
    m_worker.reset();
    const std::shared_ptr<Run> run = m_run;
    // Lists the blocks found since the last refresh before the totals are copied. m_run is kept,
    // so later refreshes still show this run.
    ShowCounters();
    if (m_pDoc) {
        m_pDoc->DiscInfo.VerifyByteErrors = run->context.byteErrors.load();
        m_pDoc->TestOutcomes[kVerifyStatus] = run->status;
        // Bounded by both ring sizes, the engine's and the document's.
        for (uint32_t i = 0; i < verify::kBadBlockCount && i < kBadBlockCount; ++i)
            m_pDoc->BadBlockRing[i] = run->context.ring[i].load();
        m_pDoc->ProgressPercent = verify::VerifyPercent(run->context.blocksDone.load(), m_total);
    }
    // Done before the views are updated, so they find the drives ready. This view gets the update
    // too and finds nothing new to list.
    SetStates(kStateReady);
    if (m_pDoc) {
        m_pDoc->SetModifiedFlag();
        m_pDoc->UpdateAllViews(nullptr, HINT_VERIFY);
    }
    m_stopButton->setEnabled(false);
    m_start->setEnabled(true);
}

void CVerify::ShowCounters() {
    if (!m_run) {
        if (m_pDoc)
            m_errors->setText(QString::fromStdString(Number(m_pDoc->DiscInfo.VerifyByteErrors)));
        return;
    }
    verify::VerifyContext& context = m_run->context;
    m_block->setText(QString::fromStdString(Number(context.currentBlock.load())));
    m_errors->setText(QString::fromStdString(Number(context.byteErrors.load())));
    // Taken once, so blocks added meanwhile wait for the next refresh. The ring is read from
    // m_listed up to but excluding this slot: 2 and 5 list slots 2, 3 and 4. Equal values mean
    // nothing new, and the last slot wraps to 0.
    const uint32_t index = context.ringIndex.load();
    while (m_listed != index) {
        m_badBlocks->addItem(QString::fromStdString(Number(context.ring[m_listed].load())));
        m_listed = m_listed + 1 >= verify::kBadBlockCount ? 0 : m_listed + 1;
    }
    if (m_pDoc) m_pDoc->ProgressPercent = verify::VerifyPercent(context.blocksDone.load(), m_total);
}

// The hint is a set of bits, so a combined update that includes HINT_VERIFY also refreshes the
// counters.
void CVerify::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    if (hint & HINT_VERIFY) ShowCounters();
}

// Detaching makes the next OnStart attach the drive now selected. For an image, an offset found in
// bytes would be meaningless, so field and unit go back to sectors.
void CVerify::OnSelchangeMaster() {
    if (m_masterAttached && m_master) {
        m_master->Detach();
        m_masterAttached = false;
    }
    if (MasterChoice() == "Image") {
        m_offset->setText("0");
        m_unit->setText("Sectors");
    }
}

void CVerify::OnDblclkBadBlocks() {
    QListWidgetItem* item = m_badBlocks->currentItem();
    if (!item || !m_pDoc) return;
    const uint32_t block = item->text().toUInt();
    const Machine machine = MachineSource ? MachineSource() : Machine{};
    // Sent before the search, so that a disc view opened by the command can be found among the
    // document's views.
    if (machine.frameCommand) machine.frameCommand(ID_VIEW_DATA_DISC);
    for (fw::POSITION pos = m_pDoc->GetFirstViewPosition(); pos;)
        if (auto* viewer = dynamic_cast<CViewDisc*>(m_pDoc->GetNextView(pos))) {
            // Set one block short and then stepped with OnNext: for 1200, to 1199 and one step on.
            // Only the first disc view found is moved.
            viewer->SetCurrentBlock(block - 1);
            viewer->OnNext();
            return;
        }
}

// The list is emptied only by a new start, so it can hold more entries than the ring.
std::vector<std::string> CVerify::BadBlockLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_badBlocks->count(); ++i)
        lines.push_back(m_badBlocks->item(i)->text().toStdString());
    return lines;
}

// m_destroyed is set first: it makes repeated calls harmless and stops OnStart and OnMessage from
// acting while messages are pumped below.
void CVerify::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    if (m_worker) {
        // The worker uses the drives and the run: it ends before they go. It may be waiting
        // for a box, so the user interface goes on meanwhile.
        m_run->context.abort = 1;
        while (m_worker->IsRunning())
            fw::WaitAndPumpMessages(10);
        m_worker.reset();
        SetStates(kStateReady);
        // OnWorkerEnded does not run for this case, so the outcome is set here and the run's
        // counters are not copied to the document.
        if (m_pDoc) m_pDoc->TestOutcomes[kVerifyStatus] = 4;
    }
    m_run.reset();
    // The mode change needs the drive, so it comes before Detach, and both come before m_master is
    // released.
    if (m_master && m_masterAttached) {
        m_master->SetDataMode();
        m_master->Detach();
    }
    m_masterAttached = false;
    m_master.reset();
}
