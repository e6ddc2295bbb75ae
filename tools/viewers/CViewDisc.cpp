/*
 * Reads single blocks from the analyzer drive and hands them to the shared sector form. For each
 * block the disc's layout decides the read form, which in turn decides the drive command and the
 * number of bytes. OnInitialUpdate has to run first, since it fetches the document and the device;
 * until then ShowBlock reads nothing and reports failure.
 */
#include "CViewDisc.h"

#include <cstdio>
#include <cstring>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DiscTypeName.h"
#include "DocumentContext.h"
#include "ImageLayout.h"
#include "MediaMode.h"
#include "Resources.h"
#include "SectorDump.h"

namespace fw = rvk::framework;
using rvk::image::ReadForm;
using rvk::tools::SectorPrintout;

IMPLEMENT_DYNCREATE(CViewDisc, CSectorView)

namespace {
constexpr uint32_t kFirstVolumeDescriptor = 16;
constexpr uint8_t kCopyProtectionCss = 1;
} // namespace

// Must hold the largest block of any read form, because ShowBlock takes a span of the form's size
// from it without checking.
CViewDisc::CViewDisc() : m_buffer(rvk::image::kCdBlockSize) {
    setObjectName("CViewDisc");
    m_currentBlock = kFirstVolumeDescriptor;
}

CViewDisc::~CViewDisc() {
    // The device is used here once more, so it must outlive the view.
    if (m_pDevice) m_pDevice->EndMeasureMode();
}

void CViewDisc::OnInitialUpdate() {
    CSectorView::OnInitialUpdate();
    m_currentBlock = kFirstVolumeDescriptor;
    // A document of another class gives null, which leaves the device null too, and ShowBlock then
    // returns 1.
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    m_pDevice = m_pDoc ? m_pDoc->m_pDevice : nullptr;
    if (m_pDoc && m_pDevice && m_pDoc->CopyProtectionType() == kCopyProtectionCss)
        m_pDevice->SetMeasureMode(false);
    setWindowTitle(QString::fromLatin1(rvk::GetDocumentContext().DriveTitle()) + " Sector Data");
    const bool audioDisc = m_pDoc && m_pDoc->DiscInfo.DiscKind == kDiscKindAudio;
    m_audio = audioDisc;
    // An audio disc has no volume descriptors to show, so it opens at block 0 instead of 16.
    const uint32_t first = audioDisc ? 0 : kFirstVolumeDescriptor;
    // Set before the read, so that if it fails the field still shows this block and Next goes on
    // from it.
    m_currentBlock = first;
    ShowCurrentBlockNumber();
    ShowBlock(first);
}

int CViewDisc::ShowBlock(uint32_t lba) {
    if (!m_pDoc || !m_pDevice) {
        ShowCurrentBlockNumber();
        return 1;
    }
    const bool dvd = MediaMode == kMediaDvd;
    // Built anew for each block, so the form follows what the document says about the disc now.
    const auto layout = rvk::image::ImageLayout::ForDisc(rvk::image::DiscFactsOf(*m_pDoc, dvd));
    const ReadForm form = layout.FormAt(lba);
    // The length follows the form, so a shorter block is shown without leftovers of a longer one
    // read before.
    const std::span<uint8_t> into(m_buffer.data(), rvk::image::BlockSizeOf(form));
    ScsiResult result;
    if (form == ReadForm::Cdda)
        result = m_pDevice->ReadCdda(lba, 1, true, into);
    else if (form == ReadForm::Data)
        result = m_pDevice->Read10(lba, 1, into);
    else
        result = m_pDevice->ReadRaw12(lba, 1, into);
    if (result != SCSI_OK) {
        // The list and the kept bytes are untouched, and a typed number is taken back: with 16
        // shown and a failed read of 500, the field returns to 16.
        ShowCurrentBlockNumber();
        return 1;
    }
    m_audio = form == ReadForm::Cdda;
    ShowSector(lba, into);
    return 0;
}

void CViewDisc::SetCurrentBlock(uint32_t block) {
    // Only the number changes; the list keeps its sector until a block is read. The field's edited
    // flag is cleared, so Next shows block + 1.
    m_currentBlock = block;
    ShowCurrentBlockNumber();
}

std::string CViewDisc::PrintReferenceText() const {
    return rvk::res::LoadString(rvk::res::IDR_MAINFRAME,
                                rvk::GetDocumentContext().InstanceNumber());
}

std::string CViewDisc::PrintTitleTail() const {
    return " ";
}

std::vector<SectorPrintout::HeaderLine> CViewDisc::PrintHeader() const {
    using P = SectorPrintout::Place;
    char block[80];
    // Padded to seven digits, so block 16 prints as 0000016. The cast to long matches the format.
    std::snprintf(block, sizeof block, "Logical Block: %07ld      RAW SECTOR DATA",
                  long(m_currentBlock));
    std::vector<SectorPrintout::HeaderLine> lines = {
        {rvk::tools::PrintDateLine(), P::RightHalf, 5}};
    if (m_pDoc) {
        const DiscInfoBlock& info = m_pDoc->DiscInfo;
        lines.push_back({"File: " + m_pDoc->FilePath, P::Margin, 7});
        lines.push_back({"Disc ID: " + m_pDoc->DiscId, P::Margin, 9});
        lines.push_back({DiscTypeLine(info.DiscType, info.CapacityMinutes), P::Margin, 11});
        // The field may fill its array without a terminating zero, so the length is bounded by the
        // array's size.
        const std::string upc(info.UpcEan, strnlen(info.UpcEan, sizeof info.UpcEan));
        lines.push_back({"UPC/EAN: " + upc, P::RightHalf, 11});
    }
    lines.push_back({block, P::Margin, 13});
    return lines;
}

std::string DiscTypeLine(uint8_t discType, uint8_t capacityMinutes) {
    return "Disc Type: " + rvk::disc::PrintedDiscTypeName(discType, capacityMinutes);
}
