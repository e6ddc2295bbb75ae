#pragma once
// The image sector viewer ("&View/&Data/&File..."): one sector of a disc image file at a time,
// 2352 bytes on CD, 2048 on DVD, at any block a 64-bit offset reaches.
#include <cstdint>
#include <string>
#include <vector>

#include "CSectorView.h"
#include "ImageFileSource.h"
#include "ImageSectorFile.h"

class CRVKDoc;

class CViewFile : public CSectorView, public rvk::ImageFileSource {
    DECLARE_DYNCREATE(CViewFile)
public:
    CViewFile();
    ~CViewFile() override;

    // Asks for the image and shows its block 0; Cancel or a file that cannot be opened leaves
    // the view empty.
    void OnInitialUpdate() override;
    // False when the block is not in the file (past its end: "End of File"); the view stays.
    bool ShowBlock(uint32_t block);
    // Closes the image; the view is empty until an image is opened again.
    void CloseImageFile();
    std::string GetImageFileName() const override { return m_imageName; }

    uint32_t m_lines = 147;
    uint32_t m_sectorSize = 2352;
    CRVKDoc* m_pDoc = nullptr;
    std::string m_imageName;
    std::string m_imagePath;

protected:
    bool ShowAt(uint32_t block) override { return ShowBlock(block); }
    bool CanStep() const override { return m_file.IsOpen(); }
    std::string PrintReferenceText() const override;
    std::string PrintTitleTail() const override;
    std::vector<rvk::tools::SectorPrintout::HeaderLine> PrintHeader() const override;

private:
    rvk::tools::ImageSectorFile m_file;
    std::vector<uint8_t> m_buffer;
};
