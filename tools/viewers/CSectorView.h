#pragma once
// The form both sector viewers share (form 155): the block field, Next and Previous, the dump
// list, and the printout of the sector shown. The sector is kept in the view's own buffer, so
// what it shows and prints is what it read, whatever else reads meanwhile.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SectorPrintout.h"
#include "framework/CViewWidget.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CSectorView : public rvk::framework::CViewWidget {
    DECLARE_DYNAMIC(CSectorView)
public:
    enum { IDD = 155 };
    static constexpr int IDC_BLOCK = 1017;
    static constexpr int IDC_DUMP = 1037;
    static constexpr int IDC_NEXT = 132;
    static constexpr int IDC_PREVIOUS = 1040;
    static constexpr const char* kColumnHeader =
        "        00-01-02-03-04-05-06-07-08-09-0A-0B-0C-0D-0E-0F       ASCII";

    CSectorView();
    ~CSectorView() override;

    // An edited block field: its block (one to seven digits, else nothing happens). Otherwise
    // the block after (Next) or before (Previous) the current one; there is none before 0.
    void OnNext();
    void OnPrevious();

    // The block shown (or the one the next Next goes on from).
    uint32_t m_currentBlock = 0;
    // The dump lines in the list.
    std::vector<std::string> ShownLines() const;
    std::string BlockFieldText() const;

    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrepareDC(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;

protected:
    // Shows the block; false when it could not be read (the view stays as it was).
    virtual bool ShowAt(uint32_t block) = 0;
    // Next and Previous do something.
    virtual bool CanStep() const { return true; }
    // The block field was edited since it was last read.
    bool FieldEdited() const;
    // Reads the edited field and clears its flag: its block when it holds one to seven digits;
    // otherwise none, and the field shows the current block again.
    std::optional<uint32_t> TakeTypedBlock();
    // The field shows the current block, not edited.
    void ShowCurrentBlockNumber();
    // A block read: it becomes the current one, its number goes into the field and its dump
    // lines into the list, and its bytes are kept for printing.
    void ShowSector(uint32_t block, std::span<const uint8_t> bytes);

    // The printout's parts of each view.
    virtual std::string PrintReferenceText() const = 0;
    virtual std::string PrintTitleTail() const = 0;
    virtual std::vector<rvk::tools::SectorPrintout::HeaderLine> PrintHeader() const = 0;

private:
    QLineEdit* m_block = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
    std::vector<uint8_t> m_shown;
    rvk::tools::SectorPrintout m_printout;
};
