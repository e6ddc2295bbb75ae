/*
 * Exercises a workbook driver from connect string and SQL text down to the bytes of the .xls file.
 * The first tests check connect strings, statements and the driver list in memory; the others work
 * on files in a temporary folder. Changes go in through SQL and are written at the end of a
 * transaction or on Close, so the file is inspected after that. Outside readers then look at the
 * result, so that a mistake the driver makes alike in writing and reading still shows. Where a
 * file must not change, its SHA-1 is compared before and after.
 */
#include <gtest/gtest.h>

#include <freexl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>

#include "FileBytes.h"
#include "TempFolder.h"
#include "WorkbookFiles.h"
#include "odbc/CompoundFile.h"
#include "odbc/ConnectString.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcDrivers.h"
#include "odbc/SqlStatement.h"

namespace odbc = rvk::odbc;
namespace test = rvk::test;

namespace {

// Text in more is put in front of DBQ as it stands, so it must bring its own closing semicolon, as
// in "READONLY=TRUE;". The path goes through Braced, so that a semicolon or a closing brace in it
// does not end the value early.
std::string ConnectTo(const std::string& path, const std::string& more = "") {
    return "DRIVER={Excel Workbook (*.xls)};" + more + "DBQ=" + odbc::Braced(path);
}

// Returns the data rows as text; the header row goes to names instead. The table is pasted into
// the statement unchanged, so the caller writes the brackets and doubles any closing bracket in
// the name. A failed query comes back as one row holding the error text, which makes a comparison
// fail with its cause, but also means that a failure counts as one row.
std::vector<std::vector<std::string>> Select(odbc::OdbcConnection& db, const std::string& table,
                                             std::vector<std::string>* names = nullptr) {
    odbc::OdbcRecordSet set;
    if (!db.Query("SELECT * FROM " + table, set)) return {{"failed: " + db.ErrorText()}};
    // Reached only when the query succeeded; after a failure the caller's names keep their old
    // content.
    if (names) {
        names->clear();
        for (size_t c = 0; c < set.ColumnCount(); ++c)
            names->push_back(set.ColumnName(c));
    }
    std::vector<std::vector<std::string>> rows;
    for (; !set.IsEOF(); set.MoveNext()) {
        rows.emplace_back();
        for (size_t c = 0; c < set.ColumnCount(); ++c)
            rows.back().push_back(set.Text(c));
    }
    return rows;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the view that belong to one sheet.
std::vector<std::string> SheetLines(const std::vector<std::string>& view, const std::string& name) {
    // The heading line is part of the result, so a sheet with 401 filled cells gives 402 lines.
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : view) {
        // Each heading decides anew whether the lines after it are wanted, so the next sheet's
        // heading ends the section. Cell lines start with a row number and cannot pass for a
        // heading.
        if (line.rfind("sheet ", 0) == 0) in = line == "sheet " + name;
        if (in) out.push_back(line);
    }
    return out;
}

// The workbook as libfreexl reads it, in the lines of XlrdView.
std::vector<std::string> FreexlView(const std::string& path) {
    // Errors become lines of the view instead of ending the test here, so a comparison with
    // another view fails and shows the cause.
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) return {"freexl cannot open it"};
    std::vector<std::string> lines;
    unsigned sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, i, &name);
        lines.push_back(std::string("sheet ") + (name ? name : "?"));
        unsigned rows = 0;
        unsigned short columns = 0;
        // The sheet must be made active first: the calls for its size and its cells take no sheet
        // number and work on the active one.
        if (freexl_select_active_worksheet(handle, i) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            lines.push_back("freexl cannot read the sheet");
            continue;
        }
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                    lines.push_back("freexl cannot read a cell");
                    continue;
                }
                std::string text;
                char number[64];
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    // The # tells a number from a text with the same digits, so a 5 that turned
                    // into the text "5" changes the view.
                    snprintf(number, sizeof number, "#%d", cell.value.int_value);
                    text = number;
                    break;
                case FREEXL_CELL_DOUBLE:
                    // Fifteen significant digits without trailing zeros: 12.5 gives #12.5, and a
                    // whole number held as a double gives #5, the same as an integer cell.
                    snprintf(number, sizeof number, "#%.15g", cell.value.double_value);
                    text = number;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    text = cell.value.text_value;
                    // A line break becomes a backslash and an n, which keeps one cell on one line.
                    // The search moves on by 2 to pass the two characters just put in.
                    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
                        text.replace(at, 1, "\\n");
                    break;
                default:
                    // Acts on the loop over the columns, not on the switch: a cell of another
                    // type, such as an empty one, gets no line at all. Gaps therefore show as
                    // missing positions, as when 3,2 follows 3,0.
                    continue;
                }
                lines.push_back(std::to_string(r) + "," + std::to_string(c) + " " + text);
            }
    }
    freexl_close(handle);
    return lines;
}

} // namespace

// Covers the parser first, then the way back: paths quoted by Braced must come out of the parser
// unchanged.
TEST(WorkbookDriver, ConnectStrings) {
    struct Case {
        const char* text;
        bool ok;
        std::map<std::string, std::string> expected;
    };
    // Keys come out in capitals, blanks around keys and values are dropped, double quotes around a
    // value are taken off, and empty attributes between semicolons are skipped. Inside braces a
    // doubled closing brace stands for one. A brace that is never closed makes the whole string
    // fail.
    const Case cases[] = {
        {"DRIVER={Excel Workbook (*.xls)};DBQ=/a/b.xls",
         true,
         {{"DRIVER", "Excel Workbook (*.xls)"}, {"DBQ", "/a/b.xls"}}},
        // A ";" in a braced path adds no attribute.
        {"DBQ={/a;READONLY=TRUE/b.xls};READONLY=FALSE",
         true,
         {{"DBQ", "/a;READONLY=TRUE/b.xls"}, {"READONLY", "FALSE"}}},
        {"DBQ={/x}}y{z.xls}", true, {{"DBQ", "/x}y{z.xls"}}},
        // The first of a key wins, whatever its case.
        {"dbq=/first.xls;DBQ=/second.xls;Dbq={/third.xls}", true, {{"DBQ", "/first.xls"}}},
        {" READONLY = TRUE ; CREATE_DB=\"/c.xls\";;",
         true,
         {{"READONLY", "TRUE"}, {"CREATE_DB", "/c.xls"}}},
        {"DBQ={/open.xls", false, {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> attributes;
        EXPECT_EQ(odbc::ParseConnectString(c.text, attributes), c.ok) << c.text;
        // After a failed parse nothing is said about the content of the map, so it is not
        // compared.
        if (c.ok) {
            EXPECT_EQ(attributes, c.expected) << c.text;
        }
    }
    // These paths hold the characters that end a value or a brace. READONLY stands before DBQ in
    // the string and must survive next to them.
    for (const char* path : {"/a;b.xls", "/a}b;c}}.xls", "/{x}.xls", "/plain.xls"}) {
        std::map<std::string, std::string> attributes;
        ASSERT_TRUE(odbc::ParseConnectString(ConnectTo(path, "READONLY=FALSE;"), attributes));
        EXPECT_EQ(attributes["DBQ"], path);
        EXPECT_EQ(attributes["READONLY"], "FALSE");
    }
}

// Fixes the small SQL grammar of the driver, with one table and one statement per text. WHERE, a
// literal in VALUES, a column list in SELECT or a second statement after a semicolon is a syntax
// error.
TEST(WorkbookDriver, StatementForms) {
    struct Case {
        const char* text;
        bool ok;
        odbc::SqlStatement::Kind kind;
        const char* sheet;
        // True when the name carries a $ as the end of the sheet name, with or without cells after
        // it. [cost$] is the sheet cost with a range, while the $ in [US$ prices] belongs to the
        // name.
        bool range;
        // Counted from zero, so A1:IV65536 ends at 65535 and A1:IV3 at 2. Without given cells it
        // is the last row of a sheet. A row of 65537 is refused.
        uint32_t lastRow;
        // The number of columns named by CREATE or INSERT; SELECT * names none and leaves it 0.
        size_t columns;
    };
    using K = odbc::SqlStatement;
    const Case cases[] = {
        {"SELECT * FROM [CDTests$A1:IV65536]", true, K::kSelect, "CDTests", true, 65535, 0},
        {"select *  from [a]]b$A1:IV3]", true, K::kSelect, "a]b", true, 2, 0},
        {"SELECT * FROM [Sheet 1]", true, K::kSelect, "Sheet 1", false, 65535, 0},
        {"SELECT * FROM [cost$]", true, K::kSelect, "cost", true, 65535, 0},
        {"SELECT * FROM [US$ prices]", true, K::kSelect, "US$ prices", false, 65535, 0},
        {"DROP TABLE [CDTests$A1:IV65536]", true, K::kDrop, "CDTests", true, 65535, 0},
        {"CREATE TABLE [T] ([Disc ID] TEXT(255), [a]]b] TEXT(10))", true, K::kCreate, "T", false,
         65535, 2},
        {"INSERT INTO [T$A1:IV2] ([Disc ID], [x]) VALUES (?, ?)", true, K::kInsert, "T", true, 1,
         2},
        {"SELECT a FROM [T]", false, K::kSelect, "", false, 0, 0},
        {"SELECT * FROM [T] WHERE 1", false, K::kSelect, "", false, 0, 0},
        {"INSERT INTO [T] ([a], [b]) VALUES (?)", false, K::kSelect, "", false, 0, 0},
        {"INSERT INTO [T] ([a]) VALUES ('x')", false, K::kSelect, "", false, 0, 0},
        {"CREATE TABLE [T] ([a] NUMBER)", false, K::kSelect, "", false, 0, 0},
        {"DROP TABLE [T$A1:IV65537]", false, K::kSelect, "", false, 0, 0},
        {"DROP TABLE [T$B1:A1]", false, K::kSelect, "", false, 0, 0},
        {"DROP TABLE [unclosed", false, K::kSelect, "", false, 0, 0},
        {"DELETE FROM [T]", false, K::kSelect, "", false, 0, 0},
        {"SELECT * FROM [T]; DROP TABLE [T]", false, K::kSelect, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        odbc::SqlStatement statement;
        std::string error;
        ASSERT_EQ(odbc::ParseSql(c.text, statement, error), c.ok) << c.text << ": " << error;
        // For a refused text only the error matters, so the other fields in those rows are fillers
        // that are not compared.
        if (!c.ok) {
            EXPECT_NE(error.find("Syntax error"), std::string::npos);
            continue;
        }
        EXPECT_EQ(statement.kind, c.kind) << c.text;
        EXPECT_EQ(statement.table.sheet, c.sheet) << c.text;
        EXPECT_EQ(statement.table.range, c.range) << c.text;
        EXPECT_EQ(statement.table.lastRow, c.lastRow) << c.text;
        EXPECT_EQ(statement.columns.size(), c.columns) << c.text;
    }
}

TEST(WorkbookDriver, OneDriverInTheInstallersList) {
    char buffer[64];
    size_t used = 0;
    ASSERT_TRUE(odbc::GetInstalledDrivers(buffer, sizeof buffer, used));
    // The length is given because the list contains NUL characters: 22 for the name, one NUL that
    // ends it and one more that ends the list make 24. Without it the string would stop at the
    // first NUL.
    EXPECT_EQ(std::string(buffer, used), std::string("Excel Workbook (*.xls)\0\0", 24));
    // Ten bytes cannot hold the 24, and the call must then fail instead of handing out a shortened
    // list.
    EXPECT_FALSE(odbc::GetInstalledDrivers(buffer, 10, used));
}

// A workbook the driver makes, with texts that must come back as they went in, read by the
// driver again, by xlrd and by the converter.
TEST(WorkbookDriver, NewWorkbookRoundTrip) {
    test::TempFolder folder;
    // The semicolon and the brace in the file name carry the quoting of connect strings through to
    // a real file.
    const std::string path = folder.File("a;b}c.xls");
    odbc::OdbcConnection db;
    // The file does not exist yet, and without CREATE_DB opening it must fail and not create it.
    ASSERT_FALSE(db.Open(ConnectTo(path)));
    EXPECT_NE(db.ErrorText().find(path), std::string::npos);
    // An empty workbook until its first change: nothing is left behind without one.
    ASSERT_TRUE(db.Open(ConnectTo(path, "CREATE_DB=" + odbc::Braced(path) + ";")))
        << db.ErrorText();
    db.Close();
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);

    // The values are bound to the question marks and never become part of the SQL text, so quotes,
    // brackets, question marks and line breaks in them need no escaping. The text =1+1 must stay a
    // text and not turn into a formula.
    const std::vector<std::string> values[] = {
        {"a'b]\"?", "x\",;.?\"y\nz"},
        {"Grüße 試験 \xF0\x9F\x98\x80", "caf\xE9"}, // a byte that is no UTF-8: Latin-1
        {"=1+1", ""},
    };
    ASSERT_TRUE(db.Open(ConnectTo(path, "CREATE_DB=" + odbc::Braced(path) + ";")));
    // The doubled bracket makes the column name No]te. The INSERT below writes it as no]TE and the
    // SELECT asks for cd tests, so columns and sheets are found whatever the case, while the names
    // read back keep the spelling given here.
    ASSERT_TRUE(db.Execute("CREATE TABLE [CD Tests] ([Disc ID] TEXT(255), [No]]te] TEXT(20))"))
        << db.ErrorText();
    for (const auto& row : values)
        ASSERT_TRUE(db.Execute("INSERT INTO [CD Tests$A1:IV65536] ([Disc ID], [no]]TE]) "
                               "VALUES (?, ?)",
                               row))
            << db.ErrorText();
    db.Close();

    ASSERT_TRUE(db.Open(ConnectTo(path, "READONLY=TRUE;"))) << db.ErrorText();
    std::vector<std::string> names;
    const auto rows = Select(db, "[cd tests$A1:IV65536]", &names);
    EXPECT_EQ(names, (std::vector<std::string>{"Disc ID", "No]te"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], values[0]);
    // The second text went in as the single byte E9 and comes back as the two UTF-8 bytes of the
    // same letter, so this row cannot be compared with the input as a whole.
    EXPECT_EQ(rows[1], (std::vector<std::string>{values[1][0], "café"}));
    EXPECT_EQ(rows[2], values[2]);
    // Opening with READONLY=TRUE allows reading; the refusal comes with the first statement that
    // would change the workbook.
    EXPECT_FALSE(db.Execute("DROP TABLE [CD Tests]"));
    EXPECT_NE(db.ErrorText().find("read-only"), std::string::npos);
    db.Close();

    // The driver's own reader has agreed with its writer so far; from here on other programs read
    // the file. The empty text in the last row has no line of its own, which is why nothing
    // follows 3,0.
    const auto view = test::XlrdView(path);
    EXPECT_EQ(view,
              (std::vector<std::string>{"sheet CD Tests", "0,0 Disc ID", "0,1 No]te", "1,0 a'b]\"?",
                                        "1,1 x\",;.?\"y\\nz", "2,0 Grüße 試験 \xF0\x9F\x98\x80",
                                        "2,1 café", "3,0 =1+1"}));
    EXPECT_EQ(FreexlView(path), view);
    EXPECT_EQ(test::XlrdView(path, "--extsst"), std::vector<std::string>{"extsst ok"});
    const std::string csv = test::SsconvertCsv(folder, path, "CD Tests");
    // CSV puts the field in quotes and doubles those inside it, while the line break stays a real
    // one.
    EXPECT_NE(csv.find("\"x\"\",;.?\"\"y\nz\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("=1+1"), std::string::npos) << csv;
}

// Appending to a workbook the spreadsheet program wrote: the other sheets keep their bytes,
// the string table (over 8 KB, in CONTINUE records) its strings, the formulas their sources.
TEST(WorkbookDriver, AppendToFixtureKeepsTheRest) {
    test::TempFolder folder;
    const std::string path = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(path.empty());
    // Both views are taken before the driver touches the file, as the reference for all that must
    // stay the same.
    const auto before = test::XlrdView(path);
    const auto streams = test::XlrdView(path, "--streams");
    ASSERT_EQ(streams.size(), 3u);
    // Makes sure that the large string table is really there: the heading, the header cell and 400
    // strings.
    ASSERT_EQ(SheetLines(before, "Strings").size(), 402u);

    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    std::vector<std::string> names;
    auto rows = Select(db, "[CDTests$A1:IV65536]", &names);
    EXPECT_EQ(names, (std::vector<std::string>{"Disc ID", "Test File", "Pk BLER"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Grüße café", "t1", "12.5"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Ωμέγα 試験", "t2", "7"}));
    // Leaves Test File out. The new row gets no cell in that column, so the view has no line for
    // 3,1.
    ASSERT_TRUE(db.Execute("INSERT INTO [CDTests$A1:IV65536] ([Disc ID], [Pk BLER]) VALUES (?, ?)",
                           {"neu ✓", "3.25"}))
        << db.ErrorText();
    ASSERT_TRUE(db.Execute("INSERT INTO [CDTests] ([Test File]) VALUES (?)",
                           {"строка 2 ✓ ß"})) // an old string of the table
        << db.ErrorText();
    db.Close();

    const auto after = test::XlrdView(path);
    std::vector<std::string> expected = SheetLines(before, "CDTests");
    // Rows count from zero with the header as row 0, so the two old rows are 1 and 2 and the new
    // ones 3 and 4. The 3.25 has no # because a newly bound value is stored as text.
    expected.insert(expected.end(), {"3,0 neu ✓", "3,2 3.25", "4,1 строка 2 ✓ ß"});
    EXPECT_EQ(SheetLines(after, "CDTests"), expected);
    EXPECT_EQ(SheetLines(after, "Strings"), SheetLines(before, "Strings"));
    EXPECT_EQ(SheetLines(after, "Formulas"), SheetLines(before, "Formulas"));
    // libfreexl, which reads values only, agrees on the sheets without formulas.
    EXPECT_EQ(SheetLines(FreexlView(path), "CDTests"), SheetLines(after, "CDTests"));
    EXPECT_EQ(SheetLines(FreexlView(path), "Strings"), SheetLines(after, "Strings"));
    const auto streamsAfter = test::XlrdView(path, "--streams");
    ASSERT_EQ(streamsAfter.size(), 3u);
    // The sheets that moved keep their bytes but for the positions in their INDEX, which
    // still point at their records.
    EXPECT_NE(streamsAfter[0], streams[0]);
    EXPECT_EQ(streamsAfter[1], streams[1]);
    EXPECT_EQ(streamsAfter[2], streams[2]);
    // The last nine characters of the line hold the verdict on the INDEX positions. Equal lines
    // alone would not show that the positions are right.
    EXPECT_EQ(streams[1].substr(streams[1].size() - 9), " index-ok");
    EXPECT_EQ(test::XlrdView(path, "--extsst"), std::vector<std::string>{"extsst ok"});
    // The formulas still compute from the sheets they name.
    EXPECT_EQ(test::SsconvertCsv(folder, path, "Formulas"), "2,42,25\n\"Grüße café!\",22,\n");
}

// The sheet dropped, made again and filled with the same rows (as a whole-sheet rewrite
// does) keeps its cells as they were: numbers stay numbers.
TEST(WorkbookDriver, RewrittenRowsKeepTheirCells) {
    test::TempFolder folder;
    const std::string path = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(path.empty());
    const auto before = test::XlrdView(path);
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    std::vector<std::string> names;
    // The rows are read as text, so the number 12.5 is held here as the string "12.5" and its type
    // is lost to the caller.
    const auto rows = Select(db, "[CDTests$A1:IV65536]", &names);
    // Drop, create and inserts run in one transaction, so the file never holds the sheet without
    // its rows.
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute("DROP TABLE [CDTests$A1:IV65536]"));
    // A failed query would count as one row, so 0 shows that the dropped sheet can still be
    // queried and is just empty.
    EXPECT_EQ(Select(db, "[CDTests$A1:IV65536]").size(), 0u);
    ASSERT_TRUE(db.Execute("CREATE TABLE [CDTests$A1:IV65536] ([Disc ID] TEXT(255), "
                           "[Test File] TEXT(255), [Pk BLER] TEXT(255))"))
        << db.ErrorText();
    for (const auto& row : rows)
        ASSERT_TRUE(db.Execute("INSERT INTO [CDTests$A1:IV65536] ([Disc ID], [Test File], "
                               "[Pk BLER]) VALUES (?, ?, ?)",
                               row));
    ASSERT_TRUE(db.CommitTrans()) << db.ErrorText();
    db.Close();
    // Although each value was bound as text into a TEXT column, the whole view must match, with
    // the numbers still numbers. This differs from an ordinary insert, where 3.25 becomes a text.
    EXPECT_EQ(test::XlrdView(path), before);
    // Proves that the fixture held a number to begin with; without one the comparison above would
    // say nothing about types.
    EXPECT_TRUE(Has(before, "1,2 #12.5"));
}

// The same with an empty row between rows: the rows after it stay where they were.
TEST(WorkbookDriver, RewrittenRowsKeepAnEmptyRowBetween) {
    test::TempFolder folder;
    const std::string xml = folder.File("gap.gnumeric"), path = folder.File("gap.xls");
    // A sheet with cells in rows 0, 1 and 3 of its only column. Row 2 is simply not mentioned,
    // which makes the gap.
    test::WriteBytes(xml, "<?xml version=\"1.0\"?><gnm:Workbook "
                          "xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\"><gnm:SheetNameIndex>"
                          "<gnm:SheetName>S</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets>"
                          "<gnm:Sheet><gnm:Name>S</gnm:Name><gnm:Cells>"
                          "<gnm:Cell Row=\"0\" Col=\"0\" ValueType=\"60\">A</gnm:Cell>"
                          "<gnm:Cell Row=\"1\" Col=\"0\" ValueType=\"60\">x</gnm:Cell>"
                          "<gnm:Cell Row=\"3\" Col=\"0\" ValueType=\"40\">5</gnm:Cell>"
                          "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>");
    const test::ChildResult made = test::RunChild(
        {"/usr/bin/ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", xml, path});
    ASSERT_EQ(made.code, 0) << made.output;
    const auto before = test::XlrdView(path);
    // Checks that the converter kept the gap and the number, since the rest of the test depends on
    // both.
    ASSERT_EQ(before, (std::vector<std::string>{"sheet S", "0,0 A", "1,0 x", "3,0 #5"}));
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    const auto rows = Select(db, "[S$A1:IV65536]");
    // The header is not counted, and the empty row between comes back as a row of its own: x, an
    // empty text and 5.
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute("DROP TABLE [S$A1:IV65536]"));
    ASSERT_TRUE(db.Execute("CREATE TABLE [S$A1:IV65536] ([A] TEXT(255))"));
    // The empty text creates no cell but still uses up a row. If such an insert were skipped, the
    // 5 would land in row 2 instead of row 3.
    for (const auto& row : rows)
        ASSERT_TRUE(db.Execute("INSERT INTO [S$A1:IV65536] ([A]) VALUES (?)", row));
    ASSERT_TRUE(db.CommitTrans()) << db.ErrorText();
    db.Close();
    EXPECT_EQ(test::XlrdView(path), before);
}

TEST(WorkbookDriver, TransactionsAndFailedStatementsLeaveTheFile) {
    test::TempFolder folder;
    const std::string path = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(path.empty());
    // The reference for the checks below: until the commit near the end, every path must leave
    // exactly these bytes.
    const std::string sha = test::Sha1(path);
    const std::string insert = "INSERT INTO [CDTests$A1:IV65536] ([Disc ID]) VALUES (?)";
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute(insert, {"pending"}));
    // Inside the transaction the connection sees its own pending row, 3 instead of 2, while the
    // hash shows that the file has not been written.
    EXPECT_EQ(Select(db, "[CDTests]").size(), 3u);
    EXPECT_EQ(test::Sha1(path), sha);
    ASSERT_TRUE(db.Rollback());
    // The rollback must also reset what the connection holds in memory, not only leave the file
    // alone.
    EXPECT_EQ(Select(db, "[CDTests]").size(), 2u);

    struct Failure {
        const char* sql;
        std::vector<std::string> values;
        // A piece of the message that must be found in it; the full wording is left open.
        const char* cause;
    };
    const Failure failures[] = {
        {"INSERT INTO [CDTests] ([Nope]) VALUES (?)", {"x"}, "unknown column"},
        {"INSERT INTO [Missing] ([Disc ID]) VALUES (?)", {"x"}, "does not exist"},
        {"INSERT INTO [CDTests] ([Disc ID]) VALUES (?)", {}, "bound"},
        {"UPDATE [CDTests] SET a = 1", {}, "Syntax error"},
        {"CREATE TABLE [CDTests] ([a] TEXT(3))", {}, "already exists"},
        {"CREATE TABLE [Bad:Name] ([a] TEXT(3))", {}, "cannot name a sheet"},
    };
    // These statements run outside a transaction, where a success would be written. The hash taken
    // after the Close below therefore covers them too.
    for (const Failure& f : failures) {
        EXPECT_FALSE(db.Execute(f.sql, f.values)) << f.sql;
        EXPECT_NE(db.ErrorText().find(f.cause), std::string::npos) << db.ErrorText();
        EXPECT_NE(db.ErrorText().find(path), std::string::npos) << db.ErrorText();
    }
    // A value longer than its column fails in the transaction, leaving the earlier changes.
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute("CREATE TABLE [Log] ([a] TEXT(3))"));
    // The failure undoes only its own statement: the sheet created just before still takes the
    // next insert.
    EXPECT_FALSE(db.Execute("INSERT INTO [Log] ([a]) VALUES (?)", {"four"}));
    EXPECT_NE(db.ErrorText().find("longer than 3"), std::string::npos);
    // Three characters but five bytes in UTF-8, so the column width of 3 is not counted in bytes.
    EXPECT_TRUE(db.Execute("INSERT INTO [Log] ([a]) VALUES (?)", {"ab€"}));
    // Closing with a transaction open drops its changes; the hash stays that of the fixture.
    db.Close(); // without a commit
    EXPECT_EQ(test::Sha1(path), sha);

    ASSERT_TRUE(db.Open(ConnectTo(path)));
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.Execute(insert, {"one"}));
    ASSERT_TRUE(db.Execute(insert, {"two"}));
    // Two inserts have succeeded, yet nothing is on disk before CommitTrans.
    EXPECT_EQ(test::Sha1(path), sha);
    ASSERT_TRUE(db.CommitTrans()) << db.ErrorText();
    EXPECT_NE(test::Sha1(path), sha);
    db.Close();
    const auto view = test::XlrdView(path);
    // Both rows of the one commit must be there, one after the other below the two old ones.
    EXPECT_TRUE(Has(view, "3,0 one") && Has(view, "4,0 two"));
}

TEST(WorkbookDriver, FullSheetRefusesRow65537) {
    test::TempFolder folder;
    const std::string xml = folder.File("full.gnumeric"), path = folder.File("full.xls");
    // Only the header and the very last row of the sheet, 65535 counted from zero, are filled.
    test::WriteBytes(
        xml, "<?xml version=\"1.0\"?><gnm:Workbook "
             "xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\"><gnm:SheetNameIndex><gnm:SheetName>"
             "S</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet>"
             "<gnm:Name>S</gnm:Name><gnm:Cells>"
             "<gnm:Cell Row=\"0\" Col=\"0\" ValueType=\"60\">A</gnm:Cell>"
             "<gnm:Cell Row=\"65535\" Col=\"0\" ValueType=\"60\">x</gnm:Cell>"
             "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>");
    const test::ChildResult made = test::RunChild(
        {"/usr/bin/ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", xml, path});
    ASSERT_EQ(made.code, 0) << made.output;
    const std::string sha = test::Sha1(path);
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    // All 65536 rows less the header. The empty rows between the two cells count as well.
    EXPECT_EQ(Select(db, "[S$A1:IV65536]").size(), 65535u);
    // A new row goes below the last used one, and there is none left, although nearly all the rows
    // above are empty.
    EXPECT_FALSE(db.Execute("INSERT INTO [S$A1:IV65536] ([A]) VALUES (?)", {"y"}));
    EXPECT_NE(db.ErrorText().find("full"), std::string::npos);
    db.Close();
    EXPECT_EQ(test::Sha1(path), sha);
}

// Damaged or foreign files are refused, naming the file and the cause, and stay as they were.
TEST(WorkbookDriver, RefusalsLeaveTheFileUntouched) {
    test::TempFolder folder;
    const std::string fixture = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(fixture.empty());
    const std::string bytes = test::ReadBytes(fixture);
    odbc::CompoundFile container;
    std::string error;
    ASSERT_TRUE(container.Read(bytes, error)) << error;
    // A copy of the intact stream, used to find record positions. The changes below overwrite
    // bytes without moving any, so these positions hold in each damaged copy too.
    const std::string stream = container.Find("Workbook")->bytes;
    // The stream with its bytes changed, in a compound file again.
    auto withStream = [&](const std::function<void(std::string&)>& change,
                          const char* name = "Workbook") {
        // Works on a copy, so each case starts from the intact container and carries one fault
        // only.
        odbc::CompoundFile copy = container;
        odbc::CompoundEntry* entry = copy.Find("Workbook");
        change(entry->bytes);
        entry->path = name;
        return copy.Write();
    };
    // Where the first record of an id starts.
    auto find = [&](const std::string& s, uint16_t id, size_t from = 0) {
        // Walks from record to record: two bytes of id and two of length, low byte first, then the
        // data. A record with 16 bytes of data is thus a step of 20. The casts to uint8_t keep
        // bytes above 7F from turning negative, and the bound makes sure a whole record head can
        // be read.
        for (size_t at = from; at + 4 <= s.size();) {
            if ((uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)) == id) return at;
            at += 4 + (uint8_t(s[at + 2]) | (uint8_t(s[at + 3]) << 8));
        }
        return std::string::npos;
    };
    // The first BOUNDSHEET record. Its data begins with the position of the sheet in the stream,
    // low byte first, which is what the next lines put together.
    const size_t bound = find(stream, 0x0085);
    ASSERT_NE(bound, std::string::npos);
    const uint32_t sheetAt = uint32_t(uint8_t(stream[bound + 4])) |
                             (uint32_t(uint8_t(stream[bound + 5])) << 8) |
                             (uint32_t(uint8_t(stream[bound + 6])) << 16);
    // The first cell of the sheet that refers to the string table. After four bytes of head come
    // row, column and format with two bytes each, so the string index starts at offset 10.
    const size_t labelSst = find(stream, 0x00FD, sheetAt);
    ASSERT_NE(labelSst, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    // Each file has one fault and the message it must produce. For the index, 7F in the two low
    // bytes asks for string 32639 or later. For the position, 7F in the third byte points at least
    // 8323072 bytes into the stream. The last EOF record claims 100 bytes of data where the stream
    // ends.
    const Case cases[] = {
        {"renamed.xls", std::string("PK\x03\x04", 4) + std::string(600, 'z'),
         "not a compound file"},
        {"nostream.xls", withStream([](std::string&) {}, "Other"), "no workbook stream"},
        {"encrypted.xls",
         withStream([&](std::string& s) { s[find(s, 0x0042)] = 0x2F; }), // CODEPAGE -> FILEPASS
         "encrypted"},
        {"cut.xls", withStream([&](std::string& s) { s[s.size() - 2] = 100; }), // the last EOF
         "past its stream"},
        {"index.xls",
         withStream([&](std::string& s) { s[labelSst + 10] = s[labelSst + 11] = '\x7F'; }),
         "string index is out of range"},
        {"position.xls", withStream([&](std::string& s) { s[bound + 6] = '\x7F'; }),
         "sheet position is out of range"},
        // A ROW record grown over the cells after it: read, they were lost; written, the sheet
        // no longer read.
        {"row.xls", withStream([&](std::string& s) { s[find(s, 0x0208, sheetAt) + 2] = 44; }),
         "damaged row record"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(c.name);
        test::WriteBytes(path, c.bytes);
        const std::string sha = test::Sha1(path);
        odbc::OdbcConnection db;
        // CREATE_DB names the same path on purpose: a file that exists but cannot be read must be
        // refused, not replaced by a new workbook.
        EXPECT_FALSE(db.Open(ConnectTo(path, "CREATE_DB=" + odbc::Braced(path) + ";"))) << c.name;
        EXPECT_NE(db.ErrorText().find(path), std::string::npos) << db.ErrorText();
        EXPECT_NE(db.ErrorText().find(c.cause), std::string::npos) << db.ErrorText();
        db.Close();
        EXPECT_EQ(test::Sha1(path), sha) << c.name;
    }
}

TEST(WorkbookDriver, Biff7IsReadNotWritten) {
    test::TempFolder folder;
    const std::string path = test::MakeFixture(folder, "old.xls", true);
    ASSERT_FALSE(path.empty());
    const std::string sha = test::Sha1(path);
    odbc::OdbcConnection db;
    // Opening succeeds without READONLY; the old format is refused only when a statement would
    // change it.
    ASSERT_TRUE(db.Open(ConnectTo(path))) << db.ErrorText();
    const auto rows = Select(db, "[CDTests$A1:IV65536]");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Grüße café", "t1", "12.5"}));
    // The 400 strings of the fixture without the header, read from the older format as well.
    EXPECT_EQ(Select(db, "[Strings]").size(), 400u);
    EXPECT_FALSE(db.Execute("INSERT INTO [CDTests] ([Disc ID]) VALUES (?)", {"x"}));
    EXPECT_NE(db.ErrorText().find("BIFF5/7"), std::string::npos);
    db.Close();
    EXPECT_EQ(test::Sha1(path), sha);
}

// An open writer shuts out other writers and readers alike. Readers share the file with each
// other, but together they shut out a writer.
TEST(WorkbookDriver, LockedFromConnectToClose) {
    test::TempFolder folder;
    const std::string path = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(path.empty());
    odbc::OdbcConnection writer, other;
    ASSERT_TRUE(writer.Open(ConnectTo(path)));
    EXPECT_FALSE(other.Open(ConnectTo(path), 0));
    EXPECT_NE(other.ErrorText().find("in use"), std::string::npos);
    EXPECT_FALSE(other.Open(ConnectTo(path, "READONLY=TRUE;"), 0));
    writer.Close();
    odbc::OdbcConnection reader;
    // Possible only because the writer was closed just before. READONLY takes 1 as well as TRUE.
    ASSERT_TRUE(reader.Open(ConnectTo(path, "READONLY=1;"), 0));
    EXPECT_TRUE(other.Open(ConnectTo(path, "READONLY=TRUE;"), 0));
    // Two readers hold the file at this point, and the same connection that could write earlier is
    // now refused.
    EXPECT_FALSE(writer.Open(ConnectTo(path), 0));
}

// The office suite opens what the driver wrote: a workbook it made and one it appended to, all
// sheets, the formulas computed again.
TEST(WorkbookDriver, OfficeSuiteReadsWhatWasWritten) {
    struct stat st {};
    // Without the program the test is reported as skipped, not as passed.
    if (stat("/usr/bin/soffice", &st) != 0) GTEST_SKIP() << "no office suite installed";
    test::TempFolder folder;
    const std::string made = folder.File("made.xls");
    const std::string fixture = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(fixture.empty());
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(made, "CREATE_DB=" + odbc::Braced(made) + ";")));
    ASSERT_TRUE(db.Execute("CREATE TABLE [Made] ([Disc ID] TEXT(255), [Note] TEXT(255))"));
    ASSERT_TRUE(
        db.Execute("INSERT INTO [Made] ([Disc ID], [Note]) VALUES (?, ?)", {"Grüße 試験", "a,b"}));
    // The workbook must be closed before the conversion, so that it is written and no longer
    // locked.
    db.Close();
    ASSERT_TRUE(db.Open(ConnectTo(fixture)));
    ASSERT_TRUE(db.Execute("INSERT INTO [CDTests] ([Disc ID], [Pk BLER]) VALUES (?, ?)",
                           {"neu ✓", "3.25"}));
    db.Close();
    const std::string out = folder.File("csv");
    // The profile lies in the temporary folder, which keeps the run apart from the user's own
    // settings and from an instance already running. One call converts both workbooks and writes a
    // CSV file for each sheet, named after workbook and sheet, as in fixture-CDTests.csv.
    const test::ChildResult r = test::RunChild(
        {"/usr/bin/soffice", "-env:UserInstallation=file://" + folder.File("profile"), "--headless",
         "--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
         "--outdir", out, made, fixture},
        {}, false, 55000);
    ASSERT_EQ(r.code, 0) << r.output;
    // The comma in a,b is the separator of the CSV, so that field comes out in quotes.
    EXPECT_EQ(test::ReadBytes(out + "/made-Made.csv"), "Disc ID,Note\nGrüße 試験,\"a,b\"\n");
    // The appended row left Test File out, which shows as the two commas in a row.
    EXPECT_EQ(test::ReadBytes(out + "/fixture-CDTests.csv"),
              "Disc ID,Test File,Pk BLER\nGrüße café,t1,12.5\nΩμέγα 試験,t2,7\nneu ✓,,3.25\n");
    EXPECT_EQ(test::ReadBytes(out + "/fixture-Formulas.csv"), "2,42,25\nGrüße café!,22,\n");
    EXPECT_NE(test::ReadBytes(out + "/fixture-Strings.csv").find("строка 400 ✓ ß"),
              std::string::npos);
}

// The container keeps every stream, small ones in its mini stream and large ones past the
// header's own allocation table entries (DIFAT), with either sector size.
TEST(WorkbookDriver, ContainerKeepsStreamsAtBothSectorSizes) {
    test::TempFolder folder;
    const std::string fixture = test::MakeFixture(folder, "fixture.xls");
    ASSERT_FALSE(fixture.empty());
    odbc::CompoundFile container;
    std::string error;
    ASSERT_TRUE(container.Read(test::ReadBytes(fixture), error)) << error;
    // 8388608 bytes fill 16384 sectors of 512 bytes. One table sector holds 128 entries, so 128
    // table sectors are needed, more than the 109 that the header can list. With sectors of 4096
    // bytes a few suffice, so only the small size reaches the DIFAT.
    std::string big(8 << 20, '\0'); // over 109 allocation table sectors of 512 bytes
    // A scattered pattern makes the sectors differ, so that a swapped or repeated one shows. With
    // zeros throughout, such a mistake would go unnoticed.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 13);
    container.entries.push_back({"Big", false, big, {}});
    // A single byte, far below the 4096 at which a stream moves out of the mini stream.
    container.entries.push_back({"Tiny", false, "t", {}});
    for (uint32_t sectorSize : {512u, 4096u}) {
        // Write takes the sector size from this field, so the same entries are laid out in both
        // ways.
        container.sectorSize = sectorSize;
        const std::string path = folder.File("sectors" + std::to_string(sectorSize) + ".xls");
        test::WriteBytes(path, container.Write());
        odbc::CompoundFile again;
        ASSERT_TRUE(again.Read(test::ReadBytes(path), error)) << error;
        EXPECT_EQ(again.sectorSize, sectorSize);
        ASSERT_EQ(again.entries.size(), container.entries.size());
        for (const odbc::CompoundEntry& entry : container.entries) {
            // Looked up by path, so the order of the entries in the file may change.
            const odbc::CompoundEntry* read = again.Find(entry.path);
            ASSERT_TRUE(read) << entry.path;
            // Compared with == inside EXPECT_TRUE, so that a difference does not print eight
            // megabytes.
            EXPECT_TRUE(read->bytes == entry.bytes) << entry.path;
        }
        // xlrd takes no 4096-byte sectors; libfreexl does.
        if (sectorSize == 512) {
            EXPECT_EQ(test::XlrdView(path), test::XlrdView(fixture));
        }
        // The two added streams and the new layout must not change what is read from the workbook.
        EXPECT_EQ(FreexlView(path), FreexlView(fixture)) << sectorSize;
    }
}

// A bare name's CREATE fills an empty sheet of that name, else adds a sheet after the last.
TEST(WorkbookDriver, CreateFillsAnEmptySheetElseAddsOne) {
    test::TempFolder folder;
    const std::string path = folder.File("sheets.xls");
    odbc::OdbcConnection db;
    ASSERT_TRUE(db.Open(ConnectTo(path, "CREATE_DB=" + odbc::Braced(path) + ";")));
    ASSERT_TRUE(db.Execute("CREATE TABLE [A] ([a] TEXT(5))"));
    ASSERT_TRUE(db.Execute("CREATE TABLE [B] ([b] TEXT(5))"));
    ASSERT_TRUE(db.Execute("INSERT INTO [A] ([a]) VALUES (?)", {"row"}));
    ASSERT_TRUE(db.Execute("DROP TABLE [A]"));
    // DROP empties the sheet but keeps it in the workbook, where it can still be queried.
    EXPECT_EQ(Select(db, "[A]").size(), 0u);
    // Finds the emptied sheet A despite the small letter. The sheet keeps its old name and its
    // place before B, and only its header changes to x.
    ASSERT_TRUE(db.Execute("CREATE TABLE [a] ([x] TEXT(5))")) << db.ErrorText();
    // B has no data rows, but its header row is enough to make it not empty, so the name counts as
    // taken.
    EXPECT_FALSE(db.Execute("CREATE TABLE [b] ([y] TEXT(5))"));
    ASSERT_TRUE(db.Execute("CREATE TABLE [C] ([c] TEXT(5))"));
    db.Close();
    EXPECT_EQ(test::XlrdView(path), (std::vector<std::string>{"sheet A", "0,0 x", "sheet B",
                                                              "0,0 b", "sheet C", "0,0 c"}));
}
