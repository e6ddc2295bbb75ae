#pragma once
// The statements the workbook driver runs: SELECT * FROM t, DROP TABLE t,
// CREATE TABLE t ([c] TEXT(n), ...) and INSERT INTO t ([c], ...) VALUES (?, ...), the values
// bound as texts. t is [sheet$A1:IV65536] (any range), [sheet$] or [sheet].
#include <cstdint>
#include <string>
#include <vector>

namespace rvk::odbc {

// A table: a sheet, or a range of one (rows and columns from 0, last ones included).
struct TableName {
    std::string sheet;
    bool range = false; // else the bare sheet name
    uint32_t firstRow = 0, lastRow = 65535;
    uint16_t firstColumn = 0, lastColumn = 255;
};

struct SqlStatement {
    enum Kind { kSelect, kDrop, kCreate, kInsert };
    Kind kind = kSelect;
    TableName table;
    std::vector<std::string> columns; // CREATE, INSERT
    std::vector<uint32_t> widths;     // CREATE: characters per column
    size_t parameters = 0;            // INSERT: the "?" count
};

// False with error set ("Syntax error ...") when the text is none of the four forms.
bool ParseSql(const std::string& text, SqlStatement& statement, std::string& error);

// A table or column name as the statements write it: in square brackets, "]" doubled.
std::string Bracketed(const std::string& name);

// "A1" style cell name parts: column letters A..IV and row 1..65536.
bool ParseCellName(const std::string& text, uint32_t& row, uint16_t& column);

} // namespace rvk::odbc
