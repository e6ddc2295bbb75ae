#include "CCreateImage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CueSheet.h"
#include "DocumentContext.h"
#include "ImageCopy.h"
#include "MediaMode.h"
#include "StatusOutput.h"
#include "framework/CloseGuard.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"

namespace fw = rvk::framework;
namespace image = rvk::image;

namespace {

constexpr uint32_t kStateCreatingImage = 0x200;
constexpr uint8_t kCopyProtectionCss = 1;

std::string PercentText(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", double(percent));
    return text;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CCreateImage::CCreateImage(QWidget* parent) : fw::CDialog(IDD, parent) {
    setObjectName("CCreateImage");
    setWindowTitle("Create Disc Image");
    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_status->setMinimumWidth(240);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName(QString::number(IDC_CANCEL));
    m_cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel);
    QObject::connect(m_cancel, &QPushButton::clicked, [this] { OnCancel(); });
}

CCreateImage::~CCreateImage() = default;

void CCreateImage::SetStatus(const std::string& text) {
    m_statusText = text;
    // "\n\r" is one line break on screen.
    std::string shown = text;
    for (size_t at; (at = shown.find("\n\r")) != std::string::npos;)
        shown.replace(at, 2, "\n");
    m_status->setText(QString::fromStdString(shown));
}

bool CCreateImage::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    m_document = rvk::GetDocumentContext().CurrentDocument();
    const bool dvd = MediaMode == kMediaDvd;
    fw::FileDialogRequest request;
    request.open = false;
    request.title = "Select Image File";
    // A CD image is raw sectors, which ISO readers refuse; beside its CUE sheet as "<name>.bin"
    // the CUE/BIN readers take it.
    request.defaultExtension = dvd ? "iso" : "bin";
    request.filters = {{dvd ? "Image Files *.iso" : "Image Files *.bin", "*"}};
    const std::optional<std::string> chosen = fw::ShowFileDialog(request);
    if (!chosen || chosen->empty()) {
        EndDialog(fw::IDCANCEL);
        return true;
    }
    m_path = *chosen;
    // The drive is checked before the file is made, so that a refusal leaves an older image.
    const uint32_t state = m_document ? m_document->TestState : 0;
    if (state >= 16 || !m_document || !m_document->m_pDevice) {
        fw::AfxMessageBox("Drive Busy");
        EndDialog(fw::IDCANCEL);
        return true;
    }
    if (state == 0) {
        fw::AfxMessageBox("No Disc in Drive");
        EndDialog(fw::IDCANCEL);
        return true;
    }
    if (!m_file.Open(m_path, fw::CFile::modeCreate | fw::CFile::modeWrite)) {
        char text[600];
        std::snprintf(text, sizeof text, "Cannot open %s.", m_path.c_str());
        fw::AfxMessageBox(text);
        EndDialog(fw::IDCANCEL);
        return true;
    }
    m_abort = false;
    fw::PostMessage(GetSafeHwnd(), fw::WM_COMMAND, IDC_SAVE_IMAGE);
    return true;
}

intptr_t CCreateImage::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg == fw::WM_COMMAND && wParam == uintptr_t(IDC_SAVE_IMAGE)) OnSaveImage();
    return 0;
}

void CCreateImage::OnSaveImage() {
    if (m_copying || m_finished || !m_file.IsOpen() || !m_document) return;
    CRVKDoc& doc = *m_document;
    // The state again: the disc may have gone while the box was up.
    if (doc.TestState >= 16 || !doc.m_pDevice) {
        fw::AfxMessageBox("Drive Busy");
        m_file.Close();
        EndDialog(fw::IDCANCEL);
        return;
    }
    if (doc.TestState == 0) {
        fw::AfxMessageBox("No Disc in Drive");
        m_file.Close();
        EndDialog(fw::IDCANCEL);
        return;
    }
    CRVKDevice& device = *doc.m_pDevice;
    rvk::StatusOutput* status = rvk::GetDocumentContext().Status();
    const bool dvd = MediaMode == kMediaDvd;
    const image::ImageLayout layout = image::ImageLayout::ForDisc(image::DiscFactsOf(doc, dvd));

    device.SetAudioMode();
    const uint32_t driveState = device.m_state;
    doc.TestState = kStateCreatingImage;
    device.m_state = kStateCreatingImage;
    if (status) status->SetPaneText(1, "CREATE IMAGE");
    m_copying = true;
    doc.ProgressPercent = 0;
    if (status) status->SetPaneText(3, PercentText(0));
    SetStatus("Saving Disc Image...");
    const bool css = doc.CopyProtectionType() == kCopyProtectionCss;
    if (css) device.SetMeasureMode(false);

    image::CopyIo io;
    io.read = [&device](image::ReadForm form, uint32_t lba, uint32_t count) -> const uint8_t* {
        ScsiResult result;
        if (form == image::ReadForm::Cdda)
            result = device.ReadCdda(lba, count, true);
        else if (form == image::ReadForm::Raw)
            result = device.ReadRaw12(lba, count);
        else
            result = device.Read10(lba, count);
        return result == SCSI_OK ? device.m_pTransferBuffer : nullptr;
    };
    io.write = [this](const uint8_t* bytes, size_t length) { return m_file.Write(bytes, length); };
    io.between = [this] {
        fw::WaitAndPumpMessages(0);
        // The program is closing: the copy ends first, the close follows it.
        if (fw::CloseGuard::ClosePending()) m_abort = true, m_closeAfter = true;
    };
    io.progress = [&doc, status](float percent) {
        doc.ProgressPercent = percent;
        if (!status) return;
        status->SetPaneText(3, PercentText(percent));
        status->SetProgress(int(percent));
    };
    image::CopyEnd end;
    {
        // Windows asked to close during the copy close once it has ended.
        const fw::CloseGuard guard;
        end = image::CopyImage(layout, doc.DiscInfo.SectorCount, io, m_abort);
    }
    if (css) device.EndMeasureMode();
    bool closed = m_file.Close();
    if (end == image::CopyEnd::Done && !closed) end = image::CopyEnd::WriteError;
    switch (end) {
    case image::CopyEnd::Done:
        SetStatus("**** Done ****");
        if (!dvd) WriteCueSheet();
        break;
    case image::CopyEnd::ReadError:
        SetStatus("Read Error\n\r**** ABORT ****");
        break;
    case image::CopyEnd::WriteError:
        SetStatus("Write Error\n\r**** ABORT ****");
        break;
    case image::CopyEnd::Cancelled:
        SetStatus("**** ABORT ****");
        break;
    }
    doc.TestState = kStateReady;
    device.m_state = driveState == kStateCreatingImage ? kStateReady : driveState;
    if (status) status->SetPaneText(1, "");
    m_copying = false;
    m_finished = true;
    m_cancel->setText("OK");
    if (m_closeAfter) EndDialog(fw::IDCANCEL);
}

void CCreateImage::WriteCueSheet() {
    const CRVKDoc& doc = *m_document;
    const image::ImageLayout layout = image::ImageLayout::ForDisc(image::DiscFactsOf(doc, false));
    std::vector<image::CueTrack> tracks;
    fw::CFile file;
    const bool readable = file.Open(m_path, fw::CFile::modeRead);
    for (size_t s = 0; s < layout.Regions().size(); ++s) {
        const image::ImageRegion& region = layout.Regions()[s];
        const SessionEntry& session = doc.SessionTable[s];
        const uint32_t sessionStart = doc.TrackTable[s][session.FirstTrack].Start;
        for (int t = session.FirstTrack; t >= 1 && t <= session.LastTrack && t <= 99; ++t) {
            const TrackEntry& entry = doc.TrackTable[s][t];
            image::CueTrack track;
            track.number = t;
            track.imageBlock = region.imageBlock + (entry.Start - sessionStart);
            if (track.imageBlock >= region.imageBlock + region.count) continue;
            if (entry.Control & 4) {
                uint8_t header[16] = {};
                const bool got = readable &&
                                 file.Seek(int64_t(layout.ByteOffset(track.imageBlock)),
                                           fw::CFile::begin) >= 0 &&
                                 file.Read(header, sizeof header) == sizeof header;
                track.mode = got ? image::DataModeOf(header) : image::CueTrack::Mode1;
            }
            tracks.push_back(track);
        }
    }
    const std::optional<std::string> text = image::CueSheetText(BaseName(m_path), tracks);
    if (!text) return;
    fw::CFile cue;
    if (!cue.Open(image::CuePathOf(m_path), fw::CFile::modeCreate | fw::CFile::modeWrite) ||
        !cue.Write(text->data(), text->size()) || !cue.Close())
        SetStatus("**** Done ****\n\rCannot write the CUE sheet");
}

void CCreateImage::OnCancel() {
    if (m_copying) {
        m_abort = true;
        m_closeAfter = true;
        return;
    }
    fw::CDialog::OnCancel();
}

void CCreateImage::closeEvent(QCloseEvent* event) {
    // The close box: as Cancel; the window stays until the copy has ended.
    event->ignore();
    OnCancel();
}
