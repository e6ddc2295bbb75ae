#pragma once
// A whole sheet of a workbook (or a delimited text file) in memory: rows read at the open,
// rows and header columns added or replaced, the sheet written back at a commit. In workbook
// mode the connection, and with it the file's lock, is held from the open to the
// destruction, and a commit is one transaction: it writes the whole sheet or nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rvk::odbc {
class OdbcConnection;
class OdbcRecordSet;
} // namespace rvk::odbc

namespace rvk::logs {

class CSpreadSheet {
public:
    // path ending ".xls" (any case): the sheet of that name in the workbook, else a text
    // file of fields split by the second argument. backup: the sheet as it was, written once
    // to the sheet "CSpreadSheetBackup" (or the file "<path>.bak").
    CSpreadSheet(const std::string& path, const std::string& sheetOrSeparator, bool backup);
    ~CSpreadSheet();
    CSpreadSheet(const CSpreadSheet&) = delete;
    CSpreadSheet& operator=(const CSpreadSheet&) = delete;

    // Workbook mode: the sheet was opened (its connection exists).
    bool IsOpen() const { return m_Database != nullptr; }

    // AddRow no longer writes after every row.
    void BeginTransaction();
    bool AddHeaders(const std::vector<std::string>& names, bool replace);
    // row 0 appends, 1 is the header row. Outside a transaction the sheet is written at once
    // and a failed write fails the row.
    bool AddRow(const std::vector<std::string>& values, long row = 0, bool replace = false);
    // row 0 reads the current row.
    bool ReadRow(std::vector<std::string>& values, long row = 0);
    bool Commit();

    const std::string& GetLastError() const { return m_sLastError; }
    long GetTotalRows() const { return m_dTotalRows; }
    short GetTotalColumns() const { return m_dTotalColumns; }

private:
    bool Open();
    void GetExcelDriver();
    bool CommitWorkbook();
    bool CommitText();
    // A stored row: in workbook mode its values, in text mode one text (the line).
    using Row = std::vector<std::string>;
    Row MakeRow(const std::vector<std::string>& values) const;
    Row BlankRow() const;

    bool m_bSheetExists = false;
    bool m_bBackup = false;
    bool m_bExcel = false;
    bool m_bTransaction = false;
    long m_dCurrentRow = 1;
    long m_dTotalRows = 0;
    short m_dTotalColumns = 0;
    std::string m_sSql;
    std::string m_sDsn;
    std::string m_stempString;
    std::string m_stempSql;
    std::string m_sSheetName;
    std::string m_sExcelDriver;
    std::string m_sFile;
    std::string m_sSeparator;
    std::string m_sLastError;
    std::vector<std::string> m_atempArray;
    std::vector<std::string> m_aFieldNames;
    std::vector<Row> m_aRows;
    std::unique_ptr<odbc::OdbcConnection> m_Database;
    std::unique_ptr<odbc::OdbcRecordSet> m_rSheet;
};

} // namespace rvk::logs
