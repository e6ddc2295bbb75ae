#pragma once
// A connection to one workbook by the "Excel Workbook (*.xls)" driver. The file is held
// under an open file description lock (write, or read with READONLY=TRUE) from the connect to
// Close, so that another program's change cannot fall between a read and a write. Changes
// stay in the connection until a statement outside a transaction, or CommitTrans, writes the
// whole file in one atomic replace; a failed statement, Rollback or Close without a commit
// leaves the file as it was.
#include <map>
#include <string>
#include <vector>

#include "framework/LockedFile.h"
#include "odbc/CompoundFile.h"
#include "odbc/OdbcRecordSet.h"
#include "odbc/SqlStatement.h"
#include "odbc/Workbook.h"

namespace rvk::odbc {

class OdbcConnection {
public:
    OdbcConnection() = default;
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // DRIVER, DBQ (the file), CREATE_DB (a missing file is an empty workbook until its first
    // change), READONLY. waitMs: how long a lock held elsewhere is waited for.
    bool Open(const std::string& connectString, uint32_t waitMs = framework::kFileLockWaitMs);
    bool IsOpen() const { return m_open; }
    // The last failure, naming the file and the cause.
    const std::string& ErrorText() const { return m_error; }

    // DROP, CREATE or INSERT (values bound to its "?" in order).
    bool Execute(const std::string& sql, const std::vector<std::string>& values = {});
    // SELECT * FROM t.
    bool Query(const std::string& sql, OdbcRecordSet& records);

    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();
    // Without a commit the open transaction's changes are lost.
    void Close();

private:
    bool Fail(const std::string& cause);
    bool Load(const std::string& bytes);
    // The sheet a table names; null with the error set when there is none.
    WorkbookSheet* Sheet(const TableName& table);
    // The table's column names: its first row's texts up to the last one used.
    std::vector<std::string> Columns(const WorkbookSheet& sheet, const TableName& table) const;
    bool Create(const SqlStatement& statement);
    bool Insert(const SqlStatement& statement, const std::vector<std::string>& values);
    bool Write();

    // The last statement parsed, for a statement run again with other values.
    std::string m_lastSql;
    SqlStatement m_lastStatement;
    framework::LockedFile m_file;
    std::string m_path;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_created = false; // the file was made empty by this connection
    bool m_written = false; // the file has been written by this connection
    bool m_inTrans = false;
    std::string m_bytes;      // the file as it is
    CompoundFile m_container; // the file's streams as read
    Workbook m_book;          // the file with the changes so far
    // The last insert's table: its columns and where its next row goes (0: to be found), so
    // that rows inserted one after another do not look for them each time.
    struct NextRow {
        const WorkbookSheet* sheet = nullptr;
        uint32_t firstRow = 0;
        uint16_t firstColumn = 0;
        uint32_t row = 0;
        std::vector<std::string> names;
    } m_nextRow;
    // Column widths of the tables this connection made, by lower-case sheet name.
    std::map<std::string, std::map<std::string, uint32_t>> m_widths;
    std::string m_error;
};

} // namespace rvk::odbc
