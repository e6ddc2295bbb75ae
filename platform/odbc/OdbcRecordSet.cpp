/*
 * Reads fields of the current record and empties the result.
 */
#include "odbc/OdbcRecordSet.h"

namespace rvk::odbc {

const std::string& OdbcRecordSet::Text(size_t column) const {
    // Static, so that the returned reference outlives the call.
    static const std::string kNone;
    if (IsEOF() || column >= m_records[m_at].size()) return kNone;
    return m_records[m_at][column];
}

void OdbcRecordSet::Close() {
    m_names.clear();
    m_records.clear();
    m_at = 0;
}

} // namespace rvk::odbc
