#pragma once
// A forward-only, read-only query result: column names, then one record at a time.
#include <string>
#include <vector>

namespace rvk::odbc {

class OdbcRecordSet {
public:
    size_t ColumnCount() const { return m_names.size(); }
    const std::string& ColumnName(size_t column) const { return m_names[column]; }
    size_t RecordCount() const { return m_records.size(); }
    bool IsEOF() const { return m_at >= m_records.size(); }
    // The current record's field; empty past the end.
    const std::string& Text(size_t column) const;
    void MoveNext() {
        if (m_at < m_records.size()) ++m_at;
    }
    void Close();

private:
    friend class OdbcConnection;
    std::vector<std::string> m_names;
    std::vector<std::vector<std::string>> m_records;
    size_t m_at = 0;
};

} // namespace rvk::odbc
