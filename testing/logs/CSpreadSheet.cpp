/*
 * Keeps a whole sheet in memory as rows of strings, loaded by Open and written back whole by
 * Commit, either to an Excel workbook over ODBC or to a separated text file. The constructor
 * chooses between them by the path's ending. A workbook row holds one string per cell, while a
 * text row holds its complete line in one string, which ReadRow splits on demand. Rows count from
 * 1 and row 1 is the header, also kept in m_aFieldNames. AddRow changes the rows in memory and,
 * outside a transaction, commits at once.
 */
#include "CSpreadSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>

#include "framework/AtomicReplace.h"
#include "framework/MessageBox.h"
#include "odbc/ConnectString.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcDrivers.h"
#include "odbc/SqlStatement.h"

namespace rvk::logs {

namespace fw = rvk::framework;
using odbc::Bracketed;

namespace {

constexpr const char* kExcelSeparator = ",;.?";

// The letters of column n (from 1), "A" to "IV".
std::string ColumnName(size_t n) {
    // Out-of-range numbers are brought to 1 or 256, the last column of an .xls sheet.
    n = std::min<size_t>(std::max<size_t>(n, 1), 256);
    std::string name;
    // Letters come out last first, and there is no zero digit, hence the n - 1: 28 gives "B", then
    // 27 / 26 = 1 gives "A", so the name is "AB".
    for (; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// Empty parts are kept, so "a,,b" gives three. The separator must not be empty: the search would
// then find it at the same place forever.
std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return parts;
        at = next + separator.size();
    }
}

} // namespace

CSpreadSheet::CSpreadSheet(const std::string& path, const std::string& sheetOrSeparator,
                           bool backup)
    : m_sFile(path) {
    // The last four characters are compared in lower case, so "DATA.XLS" is a workbook too.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    m_bExcel = tail == ".xls";
    if (m_bExcel) {
        m_sSheetName = sheetOrSeparator;
        m_sSeparator = kExcelSeparator;
        m_Database = std::make_unique<odbc::OdbcConnection>();
        GetExcelDriver();
        // Braces keep a ";" or "}" of the path out of the attributes.
        m_sDsn = "DRIVER=" + odbc::Braced(m_sExcelDriver) +
                 ";READONLY=FALSE;CREATE_DB=" + odbc::Braced(path) + ";DBQ=" + odbc::Braced(path);
        if (!Open()) {
            fw::AfxMessageBox("Cannot Open Spreadsheet");
            // Without a connection, later commits of this object report that the spreadsheet is
            // not open.
            m_Database.reset();
            return;
        }
        // The backup borrows Commit: under another sheet name, and marked as not existing, the
        // rows just loaded go into a new sheet instead of replacing the old one. Name and mark
        // must be put back afterwards whether or not this worked. A failed backup clears m_bBackup
        // but does not stop the opening.
        if (backup && m_bSheetExists) {
            m_bBackup = true;
            const std::string name = m_sSheetName;
            m_sSheetName = "CSpreadSheetBackup";
            m_bSheetExists = false;
            if (!Commit()) m_bBackup = false;
            m_sSheetName = name;
            m_bSheetExists = true;
            // The commit read through the rows and moved the current row.
            m_dCurrentRow = 1;
        }
        return;
    }
    m_sSeparator = sheetOrSeparator;
    // A text file that cannot be opened brings no message box here; the object starts without
    // rows, and a commit writes the file.
    if (Open() && backup && m_dTotalRows > 0) {
        m_bBackup = true;
        // CommitText writes to m_sFile, so pointing it at the backup name for one call copies the
        // loaded rows there.
        m_sFile = path + ".bak";
        if (!Commit()) m_bBackup = false;
        m_sFile = path;
    }
}

// The record set goes before the connection it was filled from. Nothing is committed here, so rows
// added in an open transaction are lost.
CSpreadSheet::~CSpreadSheet() {
    m_rSheet.reset();
    if (m_Database) m_Database->Close();
}

void CSpreadSheet::GetExcelDriver() {
    char list[2000];
    size_t used = 0;
    m_sExcelDriver.clear();
    if (!odbc::GetInstalledDrivers(list, sizeof list, used)) return;
    // The list is a run of zero-terminated names closed by an empty one. The first name containing
    // "Excel" is taken; if there is none, m_sExcelDriver stays empty.
    for (const char* name = list; *name; name += std::string(name).size() + 1)
        if (std::string(name).find("Excel") != std::string::npos) {
            m_sExcelDriver = name;
            return;
        }
}

bool CSpreadSheet::Open() {
    if (m_bExcel) {
        if (!m_Database->Open(m_sDsn)) {
            m_sLastError = m_Database->ErrorText();
            fw::AfxMessageBox("Cannot open spreadsheet - may be in use");
            return false;
        }
        // The range spans all 256 columns and 65,536 rows of an .xls sheet.
        m_sSql = "SELECT * FROM " + Bracketed(m_sSheetName + "$A1:IV65536");
        m_rSheet = std::make_unique<odbc::OdbcRecordSet>();
        if (!m_Database->Query(m_sSql, *m_rSheet)) {
            m_sLastError = m_Database->ErrorText();
            m_rSheet.reset();
            m_Database->Close();
            return false;
        }
        m_dTotalColumns = short(m_rSheet->ColumnCount());
        // A result without columns still counts as opened, but leaves the sheet marked as not
        // existing, so the next commit creates it.
        if (m_dTotalColumns > 0) {
            m_bSheetExists = true;
            m_aFieldNames.clear();
            for (short c = 0; c < m_dTotalColumns; ++c)
                m_aFieldNames.push_back(m_rSheet->ColumnName(size_t(c)));
            // The query delivers the header as column names, not as a row. It is put in as row 1
            // so that row numbers mean the same as in a text file.
            m_aRows.assign(1, m_aFieldNames);
            m_dTotalRows = 1;
            for (; !m_rSheet->IsEOF(); m_rSheet->MoveNext()) {
                Row values;
                for (short c = 0; c < m_dTotalColumns; ++c)
                    values.push_back(m_rSheet->Text(size_t(c)));
                m_aRows.push_back(std::move(values));
                ++m_dTotalRows;
            }
        }
        // The connection stays: its lock keeps the sheet ours until the commit.
        m_rSheet.reset();
        m_dCurrentRow = 1;
        return true;
    }
    std::ifstream in(m_sFile, std::ios::binary);
    if (!in) {
        m_sLastError = "Error in opening file\n";
        return false;
    }
    m_aRows.clear();
    for (std::string line; std::getline(in, line);) {
        // Binary mode leaves the carriage return of a CRLF line end in place, so it is removed
        // here; files with plain LF read the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_aRows.push_back({line});
    }
    m_dTotalRows = long(m_aRows.size());
    m_dTotalColumns = 0;
    // Lines may differ in their number of fields, and the widest one sets the column count.
    for (long r = 1; r <= m_dTotalRows; ++r) {
        std::vector<std::string> fields;
        ReadRow(fields, r);
        m_dTotalColumns = std::max<short>(m_dTotalColumns, short(fields.size()));
    }
    // ReadRow also moves the current row, so after opening a text file the next row read is 2.
    if (m_dTotalRows > 0) ReadRow(m_aFieldNames, 1);
    m_bSheetExists = m_dTotalColumns > 0;
    return true;
}

// Sets the flag that makes AddRow hold back its commit. A successful Commit clears it; there is no
// call that takes added rows back.
void CSpreadSheet::BeginTransaction() {
    m_bTransaction = true;
}

CSpreadSheet::Row CSpreadSheet::MakeRow(const std::vector<std::string>& values) const {
    if (m_bExcel) return values;
    std::string text;
    // Each value is put in quotes, so a and b with a comma become "a","b", the form ReadRow looks
    // for first.
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? m_sSeparator : "") + "\"" + values[i] + "\"";
    return {text};
}

CSpreadSheet::Row CSpreadSheet::BlankRow() const {
    // Blank workbook cells hold a space, while blank text fields are empty between their quotes.
    if (m_bExcel) return Row(size_t(std::max<short>(m_dTotalColumns, 0)), " ");
    return MakeRow(std::vector<std::string>(size_t(std::max<short>(m_dTotalColumns, 0))));
}

// For a sheet that exists, replace puts the names in place of the header. Otherwise they are added
// to its right end: A, B with C becomes A, B, C, and the rows below keep their columns.
bool CSpreadSheet::AddHeaders(const std::vector<std::string>& names, bool replace) {
    if (!m_bSheetExists) {
        // Set before AddRow, which compares a workbook's new header with this count and refuses a
        // narrower one.
        m_dTotalColumns = short(names.size());
        const bool ok = AddRow(names, 1, replace);
        if (ok) m_dTotalRows = 1;
        return ok;
    }
    if (replace) return AddRow(names, 1, true);
    std::vector<std::string> header;
    if (!ReadRow(header, 1)) return false;
    // Table columns need distinct names, so a workbook refuses a name it already has; a text file
    // may repeat one.
    if (m_bExcel)
        for (const std::string& name : names)
            if (std::find(header.begin(), header.end(), name) != header.end()) {
                m_sLastError = "Duplicate header row field:" + name + "\n";
                return false;
            }
    header.insert(header.end(), names.begin(), names.end());
    if (!AddRow(header, 1, true)) {
        m_sLastError = "Problems with adding headers\n";
        return false;
    }
    m_dTotalColumns = std::max<short>(m_dTotalColumns, short(header.size()));
    return true;
}

// Row 0 appends, row 1 is the header, and a row within the sheet is replaced or pushed down. A row
// past the end fills the gap with blank rows: with 3 rows, adding row 6 makes 4 and 5 blank. If
// the commit at the end fails, the row stays in memory and goes out with the next successful one.
bool CSpreadSheet::AddRow(const std::vector<std::string>& values, long row, bool replace) {
    if (row == 1) {
        if (m_bExcel) {
            for (size_t i = 0; i < values.size(); ++i)
                for (size_t k = i + 1; k < values.size(); ++k)
                    if (values[i] == values[k]) {
                        m_sLastError = "Duplicate header row field:" + values[i] + "\n";
                        return false;
                    }
            // A narrower header would leave older rows with more cells than there are field names,
            // and CommitWorkbook looks up a name for each cell.
            if (long(values.size()) < m_dTotalColumns) {
                m_sLastError = "Number of columns in new header row cannot be less than the "
                               "number of columns in previous header row";
                return false;
            }
            m_dTotalColumns = short(values.size());
        }
        m_aFieldNames = values;
    } else if (m_bExcel && m_dTotalColumns == 0) {
        m_sLastError = "No header row. Add header row first\n";
        return false;
    }
    // Keeps the same rule for data rows: no cell without a field name.
    if (m_bExcel && row != 1 && values.size() > m_aFieldNames.size()) {
        m_sLastError =
            "Number of columns to be added cannot be greater than the number of fields\n";
        return false;
    }
    // Text rows may have any width, and the count follows the widest.
    if (!m_bExcel) m_dTotalColumns = std::max<short>(m_dTotalColumns, short(values.size()));
    Row text = MakeRow(values);
    if (row == 0) {
        m_aRows.push_back(std::move(text));
        ++m_dTotalRows;
    } else if (row <= m_dTotalRows) {
        if (replace)
            m_aRows[size_t(row - 1)] = std::move(text);
        else {
            m_aRows.insert(m_aRows.begin() + (row - 1), std::move(text));
            ++m_dTotalRows;
        }
    } else {
        m_aRows.resize(size_t(m_dTotalRows));
        while (long(m_aRows.size()) < row - 1)
            m_aRows.push_back(BlankRow());
        m_aRows.push_back(std::move(text));
        m_dTotalRows = row;
    }
    // Outside a transaction the row is written now; a write that fails fails the row.
    if (!m_bTransaction) return Commit();
    return true;
}

// Row 0 reads the current row, and each successful read moves on by one: after reading row 3, row
// 0 gives row 4. On failure the values and the current row stay as they were.
bool CSpreadSheet::ReadRow(std::vector<std::string>& values, long row) {
    if (row > m_dTotalRows || (row == 0 && m_dCurrentRow > m_dTotalRows)) {
        m_sLastError = "Desired row is greater than total number of rows in spreadsheet\n";
        return false;
    }
    if (row > 0) m_dCurrentRow = row;
    values.clear();
    const Row& stored = m_aRows[size_t(m_dCurrentRow - 1)];
    ++m_dCurrentRow;
    if (m_bExcel) {
        values = stored;
        return true;
    }
    const std::string& text = stored.empty() ? std::string() : stored[0];
    const std::string quoted = "\"" + m_sSeparator + "\"";
    // Quoted fields are tried first because splitting at quote, separator, quote keeps a separator
    // inside a field: "x,y","z" gives x,y and z.
    if (!m_sSeparator.empty() && text.find(quoted) != std::string::npos) {
        values = SplitAt(text, quoted);
        // The split leaves the line's opening quote on the first field and its closing quote on
        // the last.
        values.front().erase(0, 1);
        if (!values.back().empty()) values.back().pop_back();
    } else if (!m_sSeparator.empty() && text.find(m_sSeparator) != std::string::npos) {
        values = SplitAt(text, m_sSeparator);
    } else {
        std::string field = text;
        // A line with a single field has no separator to split at, so its outer quotes are removed
        // here.
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.substr(1, field.size() - 2);
        values.push_back(field);
    }
    return true;
}

bool CSpreadSheet::Commit() {
    return m_bExcel ? CommitWorkbook() : CommitText();
}

bool CSpreadSheet::CommitWorkbook() {
    if (!m_Database || !m_Database->IsOpen()) {
        m_sLastError = "The spreadsheet is not open\n";
        return false;
    }
    odbc::OdbcConnection& db = *m_Database;
    // One transaction: the sheet is dropped and written again whole, or not at all.
    auto failed = [&] {
        // The text is taken before Rollback, so that it tells of the statement that failed.
        m_sLastError = db.ErrorText();
        db.Rollback();
        return false;
    };
    if (!db.BeginTrans()) return failed();
    std::string columns;
    for (size_t i = 0; i < m_aFieldNames.size(); ++i)
        columns += (i ? ", " : "") + Bracketed(m_aFieldNames[i]) + " TEXT(255)";
    // The table's columns alone: what the sheet holds beside them stays.
    const std::string range =
        Bracketed(m_sSheetName + "$A1:" + ColumnName(m_aFieldNames.size()) + "65536");
    // Three fields on a sheet named Data give the range Data$A1:C65536. An existing sheet is
    // dropped and created over that range; a new one is created by its name alone.
    if (m_bSheetExists) {
        m_sSql = "DROP TABLE " + range;
        if (!db.Execute(m_sSql)) return failed();
        m_sSql = "CREATE TABLE " + range + " (" + columns + ")";
        if (!db.Execute(m_sSql)) return failed();
    } else {
        m_sSql = "CREATE TABLE " + Bracketed(m_sSheetName) + " (" + columns + ")";
        if (!db.Execute(m_sSql)) return failed();
    }
    // Each row goes after the last one used, whatever the range's bottom: one statement
    // serves all rows of the same length.
    size_t built = SIZE_MAX;
    // Starts at row 2, since CREATE TABLE has already written the header as column names. ReadRow
    // moves the current row, so a commit with data rows leaves it past the last one.
    for (long n = 1; n < m_dTotalRows; ++n) {
        if (!ReadRow(m_atempArray, n + 1)) return failed();
        // No row has SIZE_MAX values, so the first row builds the statement. A row of two values
        // under A, B, C names just A and B, and the values travel as parameters, outside the SQL
        // text.
        if (m_atempArray.size() != built) {
            built = m_atempArray.size();
            m_stempSql.clear();
            m_stempString.clear();
            for (size_t i = 0; i < built; ++i) {
                m_stempSql += (i ? ", " : "") + Bracketed(m_aFieldNames[i]);
                m_stempString += i ? ", ?" : "?";
            }
            m_sSql =
                "INSERT INTO " + range + " (" + m_stempSql + ") VALUES (" + m_stempString + ")";
        }
        if (!db.Execute(m_sSql, m_atempArray)) return failed();
    }
    if (!db.CommitTrans()) {
        m_sLastError = db.ErrorText();
        return false;
    }
    // From now on the sheet exists, so the next commit drops it before creating it.
    if (!m_bSheetExists) {
        m_bSheetExists = true;
        m_dTotalColumns = short(m_aFieldNames.size());
    }
    // Reached on success alone: after a failure the transaction flag and the rows remain, and
    // Commit can be called again.
    m_bTransaction = false;
    return true;
}

// The stored lines go out as they are, so fields read from the file keep their quoting, but line
// ends become CRLF throughout.
bool CSpreadSheet::CommitText() {
    std::string bytes;
    for (const Row& row : m_aRows)
        bytes += (row.empty() ? std::string() : row[0]) + "\r\n";
    if (!fw::ReplaceFile(m_sFile, bytes)) {
        m_sLastError = "Error writing file\n";
        return false;
    }
    m_bTransaction = false;
    return true;
}

} // namespace rvk::logs
