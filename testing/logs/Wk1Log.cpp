#include "Wk1Log.h"

#include <cmath>
#include <cstdint>

#include "Wk1Records.h"
#include "framework/DocumentsFolder.h"
#include "framework/LockedFile.h"
#include "framework/MessageBox.h"

namespace rvk::logs {

namespace fw = rvk::framework;

namespace {

uint16_t Get16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

// The records up to and with the first EOF record: their count and where the EOF starts;
// false when the records end (or one is cut short) before it.
bool WalkToEof(const std::string& bytes, size_t& count, size_t& eofAt) {
    count = 0;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint16_t opcode = Get16(bytes, at);
        const size_t end = at + 4 + Get16(bytes, at + 2);
        if (end > bytes.size()) return false;
        ++count;
        if (opcode == kWk1Eof) {
            eofAt = at;
            return true;
        }
        at = end;
    }
    return false;
}

void WriteCell(const Wk1Cell& cell, uint16_t row, uint16_t column, std::string& out) {
    switch (cell.kind) {
    case Wk1Cell::kLabel:
        WriteWk1Label(cell.text, row, column, out);
        break;
    case Wk1Cell::kInteger: {
        const double whole = std::trunc(cell.value);
        if (whole >= INT16_MIN && whole <= INT16_MAX)
            WriteWk1Integer(int16_t(whole), row, column, out);
        else
            WriteWk1Number(whole, 0, row, column, out);
        break;
    }
    case Wk1Cell::kNumber:
        WriteWk1Number(cell.value, uint8_t(cell.decimals), row, column, out);
        break;
    }
}

} // namespace

bool AddWk1Line(std::string& bytes, int divisor, const std::vector<Wk1Cell>& cells, bool& full) {
    full = false;
    size_t count = 0, eofAt = 0;
    if (!WalkToEof(bytes, count, eofAt)) return false;
    const size_t row = count / size_t(divisor) + 2;
    if (row > UINT16_MAX) {
        full = true;
        return false;
    }
    std::string line;
    for (size_t column = 0; column < cells.size(); ++column)
        WriteCell(cells[column], uint16_t(row), uint16_t(column), line);
    WriteWk1Eof(line);
    // What lay past the old EOF and past the new records stays, as an overwrite leaves it.
    if (bytes.size() < eofAt + line.size()) bytes.resize(eofAt + line.size());
    bytes.replace(eofAt, line.size(), line);
    return true;
}

std::string NewWk1Worksheet(const std::vector<std::string>& titles) {
    std::string bytes;
    WriteWk1Bof(bytes);
    for (size_t column = 0; column < titles.size(); ++column)
        WriteWk1Label(titles[column], 0, uint16_t(column), bytes);
    WriteWk1Eof(bytes);
    return bytes;
}

bool AppendWk1Line(const Wk1LogFile& log, const std::vector<Wk1Cell>& cells) {
    fw::MakeFolders(log.folder);
    fw::LockedFile file;
    std::string bytes;
    bool full = false;
    bool ok = file.Open(log.folder + "/" + log.fileName, true) && file.Read(bytes);
    if (ok && bytes.empty()) bytes = NewWk1Worksheet(log.titles);
    ok = ok && AddWk1Line(bytes, log.divisor, cells, full) && file.Replace(bytes);
    // The worksheet is let go before a box waits for the user.
    file.Close();
    if (!ok) fw::AfxMessageBox(full ? log.fileName + " is full" : "Cannot Open " + log.fileName);
    return ok;
}

} // namespace rvk::logs
