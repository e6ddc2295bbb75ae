/*
 * Runs the format check from a modeless dialog and carries its result into the test document.
 * OnStart makes sure the document and drive are there, marks both as busy and calls CheckFormat,
 * which gives IsoFormatCheck the stored descriptors, a sector reader and a pump. The check runs
 * inside the Start click, so Stop, Close and a closing window reach it through that pump, by way
 * of m_abort. CheckFormat neither clears m_abort nor tests Document, so OnStart has to come first.
 */
#include "CISO9660.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DiscCodes.h"
#include "DocumentContext.h"
#include "MediaMode.h"
#include "StatusOutput.h"
#include "ToolStart.h"
#include "framework/CAnimateCtrl.h"
#include "framework/CDocTemplate.h"
#include "framework/CloseGuard.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;
using namespace rvk::tools;

namespace {

constexpr size_t kRawSector = 2352;

} // namespace

CISO9660::CISO9660(QWidget* parent) : fw::CDialog(IDD, parent) {
    setObjectName("CISO9660");
    setWindowTitle("ISO9660 Format");

    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setAlignment(Qt::AlignCenter);
    auto* group = new QGroupBox("Check For:", this);
    m_level1 = new QRadioButton("Level 1", group);
    m_level1->setObjectName(QString::number(IDC_LEVEL1));
    m_level2 = new QRadioButton("Level 2", group);
    m_level2->setObjectName(QString::number(IDC_LEVEL2));
    auto* levels = new QHBoxLayout(group);
    levels->addWidget(m_level1);
    levels->addWidget(m_level2);
    m_animate = new fw::CAnimateCtrl(this);
    m_animate->setObjectName(QString::number(IDC_ANIMATE));
    m_start = new QPushButton("Start", this);
    m_start->setObjectName(QString::number(IDC_START));
    m_stop = new QPushButton("Stop", this);
    m_stop->setObjectName(QString::number(IDC_STOP));
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("Close");
    // Qt would otherwise let the Enter key press one of these buttons.
    for (QPushButton* b : {m_start, m_stop, m_close})
        b->setAutoDefault(false);
    m_results = new QListWidget(this);
    m_results->setObjectName(QString::number(IDC_RESULTS));
    m_results->setSortingEnabled(false);
    m_results->setMinimumSize(420, 220);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(group);
    layout->addWidget(m_animate, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel("Results", this));
    layout->addWidget(m_results, 1);

    QObject::connect(m_start, &QPushButton::clicked, [this] { OnStart(); });
    QObject::connect(m_stop, &QPushButton::clicked, [this] { OnStop(); });
    QObject::connect(m_close, &QPushButton::clicked, [this] { OnCancel(); });
    // Comes last because OnInitDialog works on m_status, m_level2 and m_animate, which must exist
    // by then.
    CreateModeless();
}

CISO9660::~CISO9660() = default;

bool CISO9660::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    Document = rvk::GetDocumentContext().CurrentDocument();
    Device = Document ? Document->m_pDevice : nullptr;
    m_template = Document ? Document->GetDocTemplate() : nullptr;
    m_level2->setChecked(true);
    SetStatus("Press START to Check Format");
    if (!m_animate->Open(kAnimationResource)) fw::AfxMessageBox("AVI Failure");
    m_animate->hide();
    return true;
}

void CISO9660::SetStatus(const char* text) {
    m_status->setText(text);
}

// Compares pointers only and never reads through Document, so the answer holds for a document
// already destroyed. A document without a template has no list to be looked up in and counts as
// open.
bool CISO9660::DocumentOpen() const {
    if (!Document) return false;
    if (!m_template) return true;
    for (size_t i = 0; i < m_template->GetDocumentCount(); ++i)
        if (m_template->GetDocument(i) == Document) return true;
    return false;
}

void CISO9660::OnStart() {
    // Messages run during the check, so a second start could arrive while the first is still on
    // the stack.
    if (m_running) return;
    // The dialog outlives the document it opened on; it does not follow another one.
    if (!DocumentOpen()) Document = nullptr, Device = nullptr;
    if (!Document) return;
    CRVKDoc& doc = *Document;
    if (!rvk::tools::DriveReadyForTool(doc)) return;
    Device = doc.m_pDevice;
    doc.SetModifiedFlag();
    m_abort = false;
    m_running = true;
    m_start->setEnabled(false);
    // The drive's state too: the poll leaves a busy drive alone, so no test or tool starts on
    // the drive's buffer while the walk lets messages run.
    doc.TestState = kStateChecking;
    const uint32_t driveState = Device->m_state;
    Device->m_state = kStateChecking;
    rvk::StatusOutput* status = rvk::GetDocumentContext().Status();
    doc.ProgressPercent = 0;
    if (status) {
        status->SetPaneText(1, "CHECK FORMAT");
        char text[16];
        std::snprintf(text, sizeof text, "%.1f%%", double(doc.ProgressPercent));
        status->SetPaneText(3, text);
        status->SetProgress(int(doc.ProgressPercent));
    }
    m_animate->show();
    m_animate->Play(0, fw::CAnimateCtrl::kLastFrame, -1);
    {
        // A window closed meanwhile (the main window, the document's frame) closes once the
        // walk has ended; the walk ends at its next record.
        fw::CloseGuard closeLater;
        CheckFormat();
    }
    // The drive gets its earlier state back only if it still carries the checking mark; a state
    // set by other code during the walk stands.
    if (Device->m_state == kStateChecking) Device->m_state = driveState;
    m_start->setEnabled(true);
}

// The span points into the drive's transfer buffer, so it holds only until the next read. An empty
// span stands for a failed read or a missing buffer. A DVD gives the bare user bytes, a CD the
// whole raw sector with its header.
std::span<const uint8_t> CISO9660::ReadSector(uint32_t sector) {
    if (!Device || !Device->m_pTransferBuffer) return {};
    if (MediaMode == kMediaDvd) {
        if (Device->Read10(sector, 1) != SCSI_OK) return {};
        return {Device->m_pTransferBuffer, kIsoUserBytes};
    }
    if (Device->ReadRaw12(sector, 1) != SCSI_OK) return {};
    return {Device->m_pTransferBuffer, kRawSector};
}

void CISO9660::CheckFormat() {
    CRVKDoc& doc = *Document;
    // The list and the document's earlier findings are cleared first, so that a shorter new result
    // leaves no old entries behind.
    m_results->clear();
    for (IsoError& e : doc.IsoErrorList)
        e = IsoError{};
    doc.IsoKindsFound = 0;
    doc.IsoLevel1 = m_level1->isChecked() ? 1 : 0;
    doc.IsoCompliant = 1;

    IsoCheckInput input;
    const auto descriptor = [&](int type) -> std::span<const uint8_t> {
        const auto& buffer = doc.VolumeDescriptors[type];
        if (!buffer || !buffer->m_pData) return {};
        return {buffer->m_pData, kIsoDescriptorSize};
    };
    input.Primary = descriptor(1);
    input.Supplementary = descriptor(2);
    input.Joliet = (doc.DiscInfo.FileSystem & kFileSystemJoliet) != 0;
    input.Level1 = doc.IsoLevel1 != 0;
    input.Dvd = MediaMode == kMediaDvd;
    const uint8_t kind = doc.DiscInfo.DiscKind;
    if (kind == kDiscKindMultiSession || kind == kDiscKindCdEnhanced) {
        const auto start = [&](int row) {
            // The clamp keeps a session table without a valid first track inside the track entries
            // 1 to 99.
            return doc.TrackTable[row][std::clamp<int>(doc.SessionTable[row].FirstTrack, 1, 99)]
                .Start;
        };
        // The descriptors begin 16 sectors into the session, counted from the disc's first track:
        // sessions starting at 150 and 20150 give 20016. Other disc kinds keep the input's
        // default.
        input.FirstDescriptorSector = start(1) - start(0) + 16;
    }

    IsoFormatCheck check(
        input, [this](uint32_t sector) { return ReadSector(sector); },
        [this] {
            // The check calls this between directory records. Pending messages run here, so OnStop
            // may set m_abort during the call; the flag is therefore read after it.
            fw::WaitAndPumpMessages(0);
            if (fw::CloseGuard::ClosePending()) m_abort = true;
            return !m_abort;
        },
        [this](const char* text) { SetStatus(text); });
    // The sink shows each line as it is found, not only once the check has returned.
    check.SetLineSink(
        [this](const std::string& line) { m_results->addItem(QString::fromLatin1(line.c_str())); });
    const IsoCheckResult result = check.CheckFormat();

    for (size_t i = 0; i < kIsoListSize; ++i)
        doc.IsoErrorList[i] = {result.List[i].Sector, result.List[i].BytePosition,
                               result.List[i].Kind};
    doc.IsoKindsFound = result.KindsFound;
    doc.IsoCompliant = result.Compliant;
    doc.TestOutcomes[kIsoChecked] = 1;
    if (Device) Device->SetSpeed();
    SetStatus("\n\r*** Done ***");
    // Cleared only after the result is stored, since until then OnCancel must not destroy the
    // window. The drive's own state is put back in OnStart.
    m_running = false;
    doc.TestState = kStateReady;
    m_animate->Stop();
}

// Only asks for the stop: the walk sees the flag at its next pump call, and CheckFormat then
// finishes as usual and stores what it has.
void CISO9660::OnStop() {
    m_abort = true;
    m_animate->Stop();
}

void CISO9660::OnCancel() {
    // During a check Close is Stop: the walk below on the stack ends at its next record.
    if (m_running) {
        OnStop();
        return;
    }
    DestroyWindow();
}

void CISO9660::PostNcDestroy() {
    // The callback runs while the object is still whole; deleteLater leaves the deletion to the
    // event loop, after the current call has returned.
    if (OnDestroyed) OnDestroyed();
    deleteLater();
}
