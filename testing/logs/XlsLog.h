#pragma once
// The workbook log: one row of texts appended per test to a sheet, shared by both programs.
#include <string>
#include <vector>

namespace rvk::logs {

struct XlsLogFile {
    std::string folder;   // made when missing, with the workbook
    std::string fileName; // "CDTests.xls"
    std::string sheet;    // "CDTests"
    // The header row of a workbook made because none was there.
    std::vector<std::string> titles;
};

// Appends the values as the sheet's new last row in one commit, under the workbook's lock
// from the read to the write, the wait box shown meanwhile. A workbook that is missing is
// made with the sheet and its titles; one that lacks the sheet is not opened ("Cannot Open
// Spreadsheet"). A failed write shows "Cannot Save <file>" and the cause, the file untouched.
bool AppendXlsRow(const XlsLogFile& log, const std::vector<std::string>& values);

} // namespace rvk::logs
