/*
 * Runs parsed statements against a workbook held in memory and writes the whole file back. Open
 * locks and reads the file, and Load turns its bytes into the container and the book. Execute
 * changes the book, then calls Write at once, or leaves that to CommitTrans while a transaction is
 * open. m_bytes keeps the content last read or written, from which Rollback and a failed Write
 * rebuild the book. m_nextRow points into the book, so it must be reset whenever the book is
 * replaced or changed by anything but an insert.
 */
#include "odbc/OdbcConnection.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>

#include "odbc/ConnectString.h"
#include "odbc/OdbcDrivers.h"

namespace rvk::odbc {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsTrue(const std::string& value) {
    const std::string v = Lower(value);
    return v == "true" || v == "1" || v == "yes";
}

bool SameText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The workbook program's limits on sheet names.
bool GoodSheetName(const std::string& name) {
    // The limit of 31 applies to the text after Utf16, not to its bytes.
    return !name.empty() && Utf16(name).size() <= 31 &&
           name.find_first_of("[]:*?/\\") == std::string::npos;
}

// The workbook class of compound files.
constexpr uint8_t kWorkbookClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

} // namespace

OdbcConnection::~OdbcConnection() {
    Close();
}

// The result is false in each case, so that a caller can fail and return in one statement. Errors
// found before the path is known set m_error directly instead.
bool OdbcConnection::Fail(const std::string& cause) {
    m_error = m_path + ": " + cause;
    return false;
}

// A connection already open is closed first, so its uncommitted changes are lost even when this
// call fails.
bool OdbcConnection::Open(const std::string& connectString, uint32_t waitMs) {
    Close();
    m_error.clear();
    m_path.clear();
    std::map<std::string, std::string> attributes;
    if (!ParseConnectString(connectString, attributes)) {
        m_error = "Syntax error in the connection string";
        return false;
    }
    // A missing attribute and an empty one look the same to the checks below.
    auto value = [&](const char* key) {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    };
    if (!SameText(value("DRIVER"), kExcelDriver)) {
        m_error = "Data source name not found and no default driver specified";
        return false;
    }
    m_path = value("DBQ");
    if (m_path.empty()) {
        m_error = "No workbook named (DBQ)";
        return false;
    }
    m_readOnly = IsTrue(value("READONLY"));
    // Any text in CREATE_DB asks for creation; READONLY overrules it.
    const bool create = !value("CREATE_DB").empty() && !m_readOnly;
    struct stat st {};
    // Asked before the file is opened, since opening with create may make it and the answer would
    // then be lost.
    const bool existed = stat(m_path.c_str(), &st) == 0;
    if (!existed && !create) {
        errno = ENOENT;
        return Fail("no such workbook");
    }
    if (!m_file.Open(m_path, create, waitMs, m_readOnly)) {
        m_error = m_file.Busy() ? m_path + ": in use by another program" : m_file.Error();
        return false;
    }
    // Close removes an unwritten file only with this set, so an empty file that was there before
    // stays.
    m_created = !existed;
    std::string bytes;
    if (!m_file.Read(bytes)) {
        m_error = m_file.Error();
        Close();
        return false;
    }
    // An existing file of zero length is taken as a new workbook too. m_bytes stays empty as the
    // sign that there is no content to go back to: Write and Rollback then start from New instead
    // of Load.
    if (bytes.empty() && create) {
        m_container = CompoundFile{};
        std::copy(std::begin(kWorkbookClass), std::end(kWorkbookClass), m_container.rootClassId);
        m_container.entries.push_back({"Workbook", false, {}, {}});
        m_book.New();
        m_bytes.clear();
        m_open = true;
        return true;
    }
    if (!Load(bytes)) {
        const std::string error = m_error;
        Close();
        m_error = error;
        return false;
    }
    m_open = true;
    return true;
}

// Both parsers work on locals, which are moved into the members only after both succeed, so a
// failed Load leaves the former container and book in place. m_nextRow is reset because its sheet
// pointer belongs to the book being replaced.
bool OdbcConnection::Load(const std::string& bytes) {
    std::string cause;
    CompoundFile container;
    if (!container.Read(bytes, cause)) return Fail(cause);
    const CompoundEntry* stream = container.Find("Workbook");
    if (!stream) stream = container.Find("Book");
    if (!stream) return Fail("no workbook stream");
    Workbook book;
    if (!book.Read(stream->bytes, cause)) return Fail(cause);
    m_container = std::move(container);
    m_book = std::move(book);
    m_nextRow = NextRow{};
    m_bytes = bytes;
    return true;
}

// The test for removal comes before m_file.Close, while the lock is still held, and before the
// flags it reads are cleared. Nothing is written here. Clearing the flags also makes a second call
// harmless.
void OdbcConnection::Close() {
    if (m_file.IsOpen() && m_created && !m_written) {
        // Nothing was ever written to the file this connection made: it goes again.
        struct stat st {};
        // The size is looked at again, so a file that has content by now is kept.
        if (stat(m_path.c_str(), &st) == 0 && st.st_size == 0) unlink(m_path.c_str());
    }
    m_file.Close();
    m_open = m_inTrans = m_created = m_written = false;
    m_widths.clear();
    m_nextRow = NextRow{};
}

// The pointer leads into m_book and is good only until the book is replaced.
WorkbookSheet* OdbcConnection::Sheet(const TableName& table) {
    const int index = m_book.FindSheet(table.sheet);
    if (index < 0) {
        Fail("the table '" + table.sheet + "' does not exist");
        return nullptr;
    }
    return &m_book.Sheets()[size_t(index)];
}

// An unused cell between named ones gets "F" and its position in the table, counted from 1. A
// first row of "A", unused, "C" and nothing more gives "A", "F2", "C": used stops at 3 and the
// resize cuts the names made for the cells after it. A first row with nothing used gives an empty
// list, which Create takes as room for a new table.
std::vector<std::string> OdbcConnection::Columns(const WorkbookSheet& sheet,
                                                 const TableName& table) const {
    std::vector<std::string> names;
    size_t used = 0;
    for (uint32_t c = table.firstColumn; c <= table.lastColumn; ++c) {
        const WorkbookCell* cell = sheet.Cell(table.firstRow, uint16_t(c));
        names.push_back(cell && cell->Used() ? cell->text : "F" + std::to_string(names.size() + 1));
        if (cell && cell->Used()) used = names.size();
    }
    names.resize(used);
    return names;
}

// The rows are copied into the record set, so later changes to the book do not show in it. A table
// without column names is no error: the result is true with no columns and no records.
bool OdbcConnection::Query(const std::string& sql, OdbcRecordSet& records) {
    records.Close();
    if (!m_open) return Fail("not connected");
    SqlStatement statement;
    std::string cause;
    if (!ParseSql(sql, statement, cause)) return Fail(cause);
    if (statement.kind != SqlStatement::kSelect) return Fail("not a query: " + sql);
    const WorkbookSheet* sheet = Sheet(statement.table);
    if (!sheet) return false;
    const TableName& t = statement.table;
    records.m_names = Columns(*sheet, t);
    if (records.m_names.empty()) return true;
    // With the first column 3 and three names, last is 3 + 3 - 1 = 5.
    const uint16_t last = uint16_t(t.firstColumn + records.m_names.size() - 1);
    // end is exclusive. For A1:C10 lastRow is 9, so end is at most 10 and the records come from
    // rows 1 to 9, row 0 holding the names.
    const uint32_t end = std::min(sheet->NextRow(t.firstRow, t.firstColumn, last), t.lastRow + 1);
    for (uint32_t r = t.firstRow + 1; r < end; ++r) {
        std::vector<std::string> record;
        for (uint16_t c = t.firstColumn; c <= last; ++c) {
            const WorkbookCell* cell = sheet->Cell(r, c);
            record.push_back(cell ? cell->text : std::string());
        }
        records.m_records.push_back(std::move(record));
    }
    return true;
}

bool OdbcConnection::Execute(const std::string& sql, const std::vector<std::string>& values) {
    if (!m_open) return Fail("not connected");
    // The same text run again skips the parser. m_lastSql is cleared before parsing because a
    // failed parse leaves m_lastStatement half filled, and the same text must not find it next
    // time.
    if (sql != m_lastSql) {
        std::string cause;
        m_lastSql.clear();
        if (!ParseSql(sql, m_lastStatement, cause)) return Fail(cause);
        m_lastSql = sql;
    }
    const SqlStatement& statement = m_lastStatement;
    if (statement.kind == SqlStatement::kSelect) return Fail("a query needs a record set");
    if (m_readOnly) return Fail("the workbook is open read-only");
    if (!m_book.Biff8()) return Fail("a BIFF5/7 workbook cannot be written, only read");
    // Insert relies on this check when it indexes values by column.
    if (statement.kind == SqlStatement::kInsert && values.size() != statement.parameters)
        return Fail("the statement has " + std::to_string(statement.parameters) + " parameters, " +
                    std::to_string(values.size()) + " bound");
    // A drop or a create can change the column names or the rows in use, so what the last insert
    // remembered no longer holds.
    if (statement.kind != SqlStatement::kInsert) m_nextRow = NextRow{};
    bool ok = false;
    switch (statement.kind) {
    case SqlStatement::kDrop:
        if (WorkbookSheet* sheet = Sheet(statement.table)) {
            const TableName& t = statement.table;
            // The cells are marked, not removed, and the sheet stays in the book. The bounds on
            // rows and cells stop the loops at what exists, even for a table reaching to row
            // 65535.
            for (uint32_t r = t.firstRow; r <= t.lastRow && r < sheet->rows.size(); ++r)
                for (uint32_t c = t.firstColumn; c <= t.lastColumn && c < sheet->rows[r].size();
                     ++c)
                    sheet->rows[r][c].dropped = true;
            sheet->changed = true;
            m_widths.erase(Lower(sheet->name));
            ok = true;
        }
        break;
    case SqlStatement::kCreate:
        ok = Create(statement);
        break;
    case SqlStatement::kInsert:
        ok = Insert(statement, values);
        break;
    default:
        break;
    }
    // A false leaves the book as it was, since Create and Insert finish their checks before their
    // first change.
    if (!ok) return false;
    return m_inTrans || Write();
}

// Only the column names go into the sheet. The widths stay in m_widths, so a table that came with
// the file has no length check in Insert.
bool OdbcConnection::Create(const SqlStatement& statement) {
    const TableName& t = statement.table;
    // Names differing only in case count as the same, because Insert looks columns up without
    // case.
    for (size_t i = 0; i < statement.columns.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (SameText(statement.columns[i], statement.columns[k]))
                return Fail("the column name '" + statement.columns[i] + "' is used twice");
    // Three columns in D1:E1 give 3 + 3 - 1 = 5, past the last column 4.
    if (t.firstColumn + statement.columns.size() - 1 > t.lastColumn)
        return Fail("too many columns for the range");
    const int index = m_book.FindSheet(t.sheet);
    WorkbookSheet* sheet = nullptr;
    if (index >= 0) {
        sheet = &m_book.Sheets()[size_t(index)];
        if (!Columns(*sheet, t).empty()) return Fail("the table '" + t.sheet + "' already exists");
        // A bare sheet name claims the whole sheet, so no cell in it may be in use; a range needs
        // only its first row free of names.
        if (!t.range && sheet->NextRow(0, 0, 255) != 0)
            return Fail("the table '" + t.sheet + "' already exists");
    } else {
        // A name with "$", "[sheet$]" included, needs a sheet that exists; only the bare name adds
        // one.
        if (t.range) return Fail("the table '" + t.sheet + "' does not exist");
        if (!GoodSheetName(t.sheet)) return Fail("'" + t.sheet + "' cannot name a sheet");
        sheet = &m_book.AddSheet(t.sheet);
    }
    std::map<std::string, uint32_t>& widths = m_widths[Lower(sheet->name)];
    // A table made earlier on the same sheet may have left its widths here.
    widths.clear();
    for (size_t i = 0; i < statement.columns.size(); ++i) {
        Workbook::SetCell(*sheet, t.firstRow, uint16_t(t.firstColumn + i), statement.columns[i]);
        widths[Lower(statement.columns[i])] = statement.widths[i];
    }
    sheet->changed = true;
    return true;
}

bool OdbcConnection::Insert(const SqlStatement& statement, const std::vector<std::string>& values) {
    WorkbookSheet* sheet = Sheet(statement.table);
    if (!sheet) return false;
    const TableName& t = statement.table;
    // Rows inserted one after another into the same table: its columns and its next row as
    // the last insert left them.
    const bool known = m_nextRow.sheet == sheet && m_nextRow.firstRow == t.firstRow &&
                       m_nextRow.firstColumn == t.firstColumn;
    std::vector<std::string> names = known ? std::move(m_nextRow.names) : Columns(*sheet, t);
    const uint32_t knownRow = known ? m_nextRow.row : 0;
    // The names have been moved out, so the rest is cleared with them; if this insert fails, the
    // next one looks everything up again.
    m_nextRow = NextRow{};
    auto widthsIt = m_widths.find(Lower(sheet->name));
    std::vector<uint16_t> columns;
    // Columns and lengths are all checked before the first cell is set, so that a refused row
    // leaves no part of itself behind. values has an entry for each column: the parser matches "?"
    // to columns, and Execute matches values to "?".
    for (size_t i = 0; i < statement.columns.size(); ++i) {
        // Columns are mostly named in their order.
        auto at = i < names.size() && SameText(names[i], statement.columns[i])
                      ? names.begin() + std::ptrdiff_t(i)
                      : std::find_if(names.begin(), names.end(), [&](const std::string& name) {
                            return SameText(name, statement.columns[i]);
                        });
        if (at == names.end()) return Fail("unknown column '" + statement.columns[i] + "'");
        columns.push_back(uint16_t(t.firstColumn + (at - names.begin())));
        if (widthsIt != m_widths.end()) {
            // The byte count is tried first to spare the conversion: UTF-8 text never has more
            // UTF-16 units than bytes. With a width of 5, five two-byte letters are 10 bytes but 5
            // units, and pass.
            auto w = widthsIt->second.find(Lower(*at));
            if (w != widthsIt->second.end() && values[i].size() > w->second &&
                Utf16(values[i]).size() > w->second)
                return Fail("the value for '" + *at + "' is longer than " +
                            std::to_string(w->second) + " characters");
        }
    }
    if (names.empty()) return Fail("the table '" + t.sheet + "' has no columns");
    const uint16_t last = uint16_t(t.firstColumn + names.size() - 1);
    // 0 can stand for an unknown row because a remembered one is at least 1. The max keeps the new
    // row below the column names.
    const uint32_t row =
        knownRow ? knownRow
                 : std::max(sheet->NextRow(t.firstRow, t.firstColumn, last), t.firstRow + 1);
    // Rows count from 0, so 65535 is the last one.
    if (row > 65535) return Fail("the sheet '" + sheet->name + "' is full (65536 rows)");
    for (size_t i = 0; i < columns.size(); ++i)
        Workbook::SetCell(*sheet, row, columns[i], values[i]);
    sheet->changed = true;
    m_nextRow.sheet = sheet;
    m_nextRow.firstRow = t.firstRow;
    m_nextRow.firstColumn = t.firstColumn;
    m_nextRow.names = std::move(names);
    // The next row goes after this one even when it holds nothing, so that a sheet written
    // again row by row keeps its empty rows.
    m_nextRow.row = row + 1;
    return true;
}

bool OdbcConnection::Write() {
    CompoundEntry* stream = m_container.Find("Workbook");
    if (!stream) return Fail("no workbook stream");
    // The new bytes are in the stream only while the container is put together; afterwards
    // m_container holds again what was read.
    const std::string old = stream->bytes;
    stream->bytes = m_book.Write();
    const std::string bytes = m_container.Write();
    stream->bytes = old;
    if (!m_file.Replace(bytes)) {
        // Kept aside because Load may put its own error over it.
        const std::string error = m_file.Error();
        // The file is as it was: so is the connection.
        m_nextRow = NextRow{};
        // The changes not yet written are dropped: one statement, or the whole transaction when
        // CommitTrans called.
        if (m_bytes.empty())
            m_book.New();
        else
            Load(m_bytes);
        m_error = error;
        return false;
    }
    m_written = true;
    // From here on Rollback goes back to this state.
    m_bytes = bytes;
    return true;
}

// The file is not touched; the flag only makes Execute hold back its Write.
bool OdbcConnection::BeginTrans() {
    if (!m_open) return Fail("not connected");
    if (m_inTrans) return Fail("a transaction is open already");
    m_inTrans = true;
    return true;
}

bool OdbcConnection::CommitTrans() {
    if (!m_open) return Fail("not connected");
    if (!m_inTrans) return Fail("no transaction is open");
    // Cleared before the write, so the transaction is over even when that fails.
    m_inTrans = false;
    const bool changed = std::any_of(m_book.Sheets().begin(), m_book.Sheets().end(),
                                     [](const WorkbookSheet& s) { return s.changed; });
    // With no sheet changed the file is left alone.
    return !changed || Write();
}

bool OdbcConnection::Rollback() {
    if (!m_open) return Fail("not connected");
    if (!m_inTrans) return Fail("no transaction is open");
    m_inTrans = false;
    // Widths set by a CREATE in the transaction must not outlast its table.
    m_widths.clear();
    m_nextRow = NextRow{};
    if (m_bytes.empty()) {
        m_book.New();
        return true;
    }
    return Load(m_bytes);
}

} // namespace rvk::odbc
