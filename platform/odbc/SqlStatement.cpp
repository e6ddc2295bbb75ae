/*
 * Parses the four statement forms from left to right without going back. ParseSql picks the form
 * by its first keyword, then asks the Lexer for each piece in turn. Word and Char step over space
 * but leave the text in place when it does not match, so another keyword or an optional piece can
 * be tried next. Table names go on to ParseTable, which uses ParseCellName to split a range from
 * its sheet. A mismatch ends in Fail, which quotes the whole statement.
 */
#include "odbc/SqlStatement.h"

#include <cctype>

namespace rvk::odbc {

namespace {

class Lexer {
public:
    explicit Lexer(const std::string& text) : m_text(text) {}

    void Space() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool AtEnd() {
        Space();
        return m_at == m_text.size();
    }
    bool Char(char c) {
        Space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // A keyword, whole, without case.
    bool Word(const char* word) {
        Space();
        size_t i = m_at;
        // Only the text is put in upper case, so word must be given that way.
        for (const char* w = word; *w; ++w, ++i)
            if (i >= m_text.size() || std::toupper(static_cast<unsigned char>(m_text[i])) !=
                                          static_cast<unsigned char>(*w))
                return false;
        // Without this, "DROPS" would match DROP and leave "S" behind.
        if (i < m_text.size() && IsNameChar(m_text[i])) return false;
        m_at = i;
        return true;
    }
    // [name] with "]]" for "]", or a bare name of letters, digits, "_" and "$".
    bool Name(std::string& name) {
        Space();
        name.clear();
        if (m_at < m_text.size() && m_text[m_at] == '[') {
            for (size_t i = m_at + 1; i < m_text.size(); ++i) {
                if (m_text[i] == ']') {
                    if (i + 1 < m_text.size() && m_text[i + 1] == ']') {
                        name += ']';
                        ++i;
                        continue;
                    }
                    m_at = i + 1;
                    // "[]" is refused, as no table or column can have an empty name.
                    return !name.empty();
                }
                name += m_text[i];
            }
            return false;
        }
        while (m_at < m_text.size() && IsNameChar(m_text[m_at]))
            name += m_text[m_at++];
        return !name.empty();
    }
    bool Number(uint32_t& value) {
        Space();
        size_t i = m_at;
        uint64_t v = 0;
        // The loop stops once v has seven digits, well before it could overflow. Of "12345678" it
        // takes 1234567, and the "8" left over makes the caller's test for ")" fail.
        while (i < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[i])) &&
               v < 1000000)
            v = v * 10 + uint64_t(m_text[i++] - '0');
        if (i == m_at || v > UINT32_MAX) return false;
        value = uint32_t(v);
        m_at = i;
        return true;
    }

private:
    static bool IsNameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    }

    // A reference, so the text must outlive the lexer.
    const std::string& m_text;
    size_t m_at = 0;
};

bool ParseTable(const std::string& name, TableName& table) {
    table = TableName{};
    // The last "$" counts, so that a sheet name may hold one: "a$b$A1:C3" is the range A1:C3 of
    // "a$b".
    const size_t dollar = name.rfind('$');
    if (dollar == std::string::npos) {
        table.sheet = name;
        return true;
    }
    const std::string range = name.substr(dollar + 1);
    table.sheet = name.substr(0, dollar);
    table.range = true;
    // "sheet$" keeps the default bounds, the whole sheet, but still counts as a range.
    if (range.empty()) return !table.sheet.empty();
    const size_t colon = range.find(':');
    uint32_t r0 = 0, r1 = 0;
    uint16_t c0 = 0, c1 = 0;
    if (!ParseCellName(range.substr(0, colon), r0, c0)) {
        // A "$" that starts no range belongs to the name.
        table = TableName{};
        // "Cost$B" is a sheet of that name, since "B" lacks a row number.
        table.sheet = name;
        return true;
    }
    // A single cell is a range of one row and one column.
    if (colon == std::string::npos) {
        r1 = r0;
        c1 = c0;
    } else if (!ParseCellName(range.substr(colon + 1), r1, c1)) {
        // Once the first corner has parsed, the "$" is taken to start a range, so a bad second
        // corner is an error and not part of the name.
        return false;
    }
    // Corners must run from top left to bottom right: "B2:A1" is refused.
    if (r1 < r0 || c1 < c0 || table.sheet.empty()) return false;
    table.firstRow = r0;
    table.lastRow = r1;
    table.firstColumn = c0;
    table.lastColumn = c1;
    return true;
}

bool Fail(std::string& error, const std::string& text) {
    error = "Syntax error in statement: " + text;
    return false;
}

} // namespace

// The inverse of the bracketed form in Lexer::Name: "a]b" becomes "[a]]b]".
std::string Bracketed(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

bool ParseCellName(const std::string& text, uint32_t& row, uint16_t& column) {
    size_t i = 0;
    uint32_t c = 0;
    // Letters count in base 26 with A as 1: "IV" is 9 * 26 + 22 = 256, the last column, returned
    // as 255. Stopping after three letters keeps c small.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && i < 3)
        c = c * 26 + uint32_t(std::toupper(static_cast<unsigned char>(text[i++])) - 'A' + 1);
    if (i == 0 || c > 256) return false;
    uint64_t r = 0;
    const size_t digits = i;
    // Stops as soon as r is past the limit, so a long run of digits cannot overflow it. row and
    // column are set only when the whole text fits.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && r <= 65536)
        r = r * 10 + uint64_t(text[i++] - '0');
    if (i == digits || i != text.size() || r < 1 || r > 65536) return false;
    row = uint32_t(r - 1);
    column = uint16_t(c - 1);
    return true;
}

bool ParseSql(const std::string& text, SqlStatement& statement, std::string& error) {
    statement = SqlStatement{};
    Lexer in(text);
    std::string name;
    auto table = [&] { return in.Name(name) && ParseTable(name, statement.table); };
    if (in.Word("SELECT")) {
        statement.kind = SqlStatement::kSelect;
        if (!in.Char('*') || !in.Word("FROM") || !table()) return Fail(error, text);
    } else if (in.Word("DROP")) {
        statement.kind = SqlStatement::kDrop;
        if (!in.Word("TABLE") || !table()) return Fail(error, text);
    } else if (in.Word("CREATE")) {
        statement.kind = SqlStatement::kCreate;
        if (!in.Word("TABLE") || !table() || !in.Char('(')) return Fail(error, text);
        do {
            // The width of a column given as plain TEXT.
            uint32_t width = 255;
            if (!in.Name(name) || !in.Word("TEXT")) return Fail(error, text);
            if (in.Char('(') && (!in.Number(width) || width == 0 || !in.Char(')')))
                return Fail(error, text);
            statement.columns.push_back(name);
            // Kept in step with columns, as Create reads both by one index.
            statement.widths.push_back(width);
        } while (in.Char(','));
        if (!in.Char(')')) return Fail(error, text);
    } else if (in.Word("INSERT")) {
        statement.kind = SqlStatement::kInsert;
        if (!in.Word("INTO") || !table() || !in.Char('(')) return Fail(error, text);
        do {
            if (!in.Name(name)) return Fail(error, text);
            statement.columns.push_back(name);
        } while (in.Char(','));
        if (!in.Char(')') || !in.Word("VALUES") || !in.Char('(')) return Fail(error, text);
        do {
            if (!in.Char('?')) return Fail(error, text);
            ++statement.parameters;
        } while (in.Char(','));
        // Equal counts let Insert pair each value with the column at the same index.
        if (!in.Char(')') || statement.parameters != statement.columns.size())
            return Fail(error, text);
    } else {
        return Fail(error, text);
    }
    // Text after the statement is an error, a closing ";" included.
    if (!in.AtEnd()) return Fail(error, text);
    return true;
}

} // namespace rvk::odbc
