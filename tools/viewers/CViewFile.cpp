/*
 * Lets the user choose an image file and shows it block by block through the shared sector form.
 * OnInitialUpdate opens the file and settles the sector size and buffer, on which each later
 * ShowBlock relies. While no file is open, stepping and reading do nothing.
 */
#include "CViewFile.h"

#include <cstdio>

#include "CRVKDoc.h"
#include "ImageLayout.h"
#include "MediaMode.h"
#include "framework/CFrameWnd.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"

namespace fw = rvk::framework;
using rvk::tools::SectorPrintout;

IMPLEMENT_DYNCREATE(CViewFile, CSectorView)

CViewFile::CViewFile() {
    setObjectName("CViewFile");
}

CViewFile::~CViewFile() = default;

void CViewFile::OnInitialUpdate() {
    CSectorView::OnInitialUpdate();
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    fw::FileDialogRequest request;
    request.open = true;
    request.defaultExtension = "iso";
    request.filters = {{"All Files (*.*)", "*"}};
    const auto path = fw::ShowFileDialog(request);
    if (!path || path->empty()) return;
    if (!m_file.Open(*path)) {
        fw::AfxMessageBox("Cannot open File", fw::MB_OK);
        return;
    }
    m_imagePath = *path;
    const size_t slash = path->rfind('/');
    // "/img/a.iso" gives "a.iso"; a path without a slash is taken whole.
    m_imageName = slash == std::string::npos ? *path : path->substr(slash + 1);
    setWindowTitle(QString::fromStdString(m_imageName));
    const bool dvd = MediaMode == kMediaDvd;
    // The size comes from the current media mode, not from the file. It must be set, and the
    // buffer sized to it, before block 0 is read below.
    m_sectorSize = rvk::image::BlockSizeOf(dvd);
    // The dump has 16 bytes to a line: 147 lines for 2352 bytes, 128 for 2048.
    m_lines = m_sectorSize / 16;
    m_buffer.assign(m_sectorSize, 0);
    m_currentBlock = 0;
    if (fw::CFrameWnd* frame = GetParentFrame()) frame->OnUpdateFrameTitle(true);
    ShowBlock(0);
}

bool CViewFile::ShowBlock(uint32_t block) {
    if (!m_file.IsOpen()) return false;
    // A partial last block counts as the end too: in a 5000-byte file with 2352-byte sectors,
    // block 2 has only 296 bytes and is refused. The sector on show stays, as it is kept apart
    // from m_buffer.
    if (m_file.ReadBlock(block, m_buffer) < m_sectorSize) {
        fw::AfxMessageBox("End of File", fw::MB_OK);
        ShowCurrentBlockNumber();
        return false;
    }
    ShowSector(block, m_buffer);
    return true;
}

void CViewFile::CloseImageFile() {
    // With the file closed CanStep is false, so Next and Previous have no effect.
    m_file.Close();
    m_imageName.clear();
    m_imagePath.clear();
}

std::string CViewFile::PrintReferenceText() const {
    return "Varnet Systems YRN ";
}

std::string CViewFile::PrintTitleTail() const {
    return "YRN ";
}

std::vector<SectorPrintout::HeaderLine> CViewFile::PrintHeader() const {
    using P = SectorPrintout::Place;
    char block[80];
    std::snprintf(block, sizeof block, "Logical Block: %07ld          RAW SECTOR DATA",
                  long(m_currentBlock));
    return {{"Disc Image Sector Contents", P::Centred, 7},
            {rvk::tools::PrintDateLine(), P::Margin, 8},
            {"Disc Image File: " + m_imagePath, P::Margin, 10},
            {block, P::Margin, 12}};
}
