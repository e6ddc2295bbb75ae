#pragma once
// A workbook's "Workbook" (BIFF8) or "Book" (BIFF5/7) stream: its worksheets' cells as texts,
// read by a record walk, and written back as BIFF8 where a change rewrites only the changed
// sheets' cell tables and keeps every other record and sheet as it was.
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::odbc {

struct WorkbookCell {
    enum Origin : uint8_t { kNone, kNew, kRecords, kRk, kBlank };
    Origin origin = kNone;
    // A dropped cell is gone; it keeps its records in case the same text comes back to it.
    bool dropped = false;
    uint16_t xf = 0;
    uint32_t at = 0, length = 0; // kRecords: its records in the read stream; kRk: the RK in at
    std::string text;

    bool Used() const { return origin != kNone && !dropped && !text.empty(); }
};

struct WorkbookSheet {
    std::string name;
    size_t bound = 0; // its BOUNDSHEET among all
    bool changed = false;
    bool added = false;
    uint32_t start = 0, end = 0; // its substream's bytes in the read stream
    std::vector<std::vector<WorkbookCell>> rows;
    std::vector<uint32_t> rowRecords; // a row's ROW record in the read stream + 1, or 0
    uint32_t labelSst = 0;            // LABELSST records read from it

    // The used row after the last in columns first..last; first when none is used.
    uint32_t NextRow(uint32_t firstRow, uint16_t first, uint16_t last) const;
    const WorkbookCell* Cell(uint32_t row, uint16_t column) const;
};

class Workbook {
public:
    // The stream's bytes; false with error set when it cannot be read safely.
    bool Read(const std::string& stream, std::string& error);
    // An empty BIFF8 workbook, no sheets.
    void New();
    // The stream with every change; only for BIFF8.
    std::string Write() const;

    bool Biff8() const { return m_biff8; }
    std::vector<WorkbookSheet>& Sheets() { return m_sheets; }
    const std::vector<WorkbookSheet>& Sheets() const { return m_sheets; }
    // The worksheet of that name, compared without case; -1 when none.
    int FindSheet(const std::string& name) const;
    WorkbookSheet& AddSheet(const std::string& name);

    // Writes text into a cell of a sheet (marked changed); a dropped cell of the same text
    // comes back as it was.
    static void SetCell(WorkbookSheet& sheet, uint32_t row, uint16_t column,
                        const std::string& text);

private:
    struct SstString {
        std::u16string chars;
        std::string runs; // formatting runs, 4 bytes each
        std::string ext;  // phonetic data
    };
    struct Bound {
        uint32_t recordAt = 0; // in the read stream
        uint32_t position = 0;
        uint8_t state = 0, type = 0;
        std::string name;
    };

    bool ReadGlobals(std::string& error);
    bool ReadSheet(WorkbookSheet& sheet, std::string& error);
    std::string Text8(const char* bytes, size_t n) const;

    std::string m_stream;
    bool m_biff8 = true;
    uint16_t m_codepage = 1252;
    uint32_t m_globalsEnd = 0; // past the globals' EOF
    uint32_t m_sstTotal = 0;
    uint32_t m_xfCount = 0;
    std::vector<SstString> m_sst;
    std::vector<std::string> m_sstText; // m_sst in UTF-8
    std::vector<Bound> m_bounds;
    std::vector<WorkbookSheet> m_sheets;
};

// UTF-8 to UTF-16 (a byte that is no UTF-8 taken as Latin-1) and back.
std::u16string Utf16(const std::string& text);
std::string Utf8(const std::u16string& text);

} // namespace rvk::odbc
