#pragma once
// The disc sector viewer ("&View/&Data/&Disc"): one raw sector of the disc in the analyzer
// drive at a time, read as the disc's image layout reads it (CD-DA, raw or DVD data).
#include <cstdint>
#include <vector>

#include "CSectorView.h"

class CRVKDevice;
class CRVKDoc;

class CViewDisc : public CSectorView {
    DECLARE_DYNCREATE(CViewDisc)
public:
    CViewDisc();
    // Ends the drive's measure mode.
    ~CViewDisc() override;

    void OnInitialUpdate() override;
    // 0 shown, 1 the read failed (the view stays as it was).
    int ShowBlock(uint32_t lba);
    // A caller's block: the next Next goes on from it, whatever was typed in the field.
    void SetCurrentBlock(uint32_t block);

    CRVKDoc* m_pDoc = nullptr;
    CRVKDevice* m_pDevice = nullptr;
    // The block shown was read as CD-DA.
    bool m_audio = false;

protected:
    bool ShowAt(uint32_t block) override { return ShowBlock(block) == 0; }
    std::string PrintReferenceText() const override;
    std::string PrintTitleTail() const override;
    std::vector<rvk::tools::SectorPrintout::HeaderLine> PrintHeader() const override;

private:
    std::vector<uint8_t> m_buffer;
};

// "Disc Type: " and the name of the document's disc type.
std::string DiscTypeLine(uint8_t discType, uint8_t capacityMinutes);
