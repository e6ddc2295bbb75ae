#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "CSpreadSheet.h"
#include "CdLogTitles.h"
#include "DvdLogTitles.h"
#include "FileBytes.h"
#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "WorkbookFiles.h"
#include "XlsLog.h"
#include "framework/LockedFile.h"
#include "framework/MessageBoxScript.h"
#include "framework/WaitBoxScript.h"

namespace fw = rvk::framework;
namespace logs = rvk::logs;
namespace test = rvk::test;

namespace {

using Values = std::vector<std::string>;

// A workbook with the sheet "CDTests": a header row of three columns and two rows.
std::string MakeLog(const test::TempFolder& folder, const std::string& name = "CDTests.xls") {
    const std::string path = folder.File(name);
    EXPECT_TRUE(logs::AppendXlsRow({folder.Path(), name, "CDTests", {"Disc ID", "Note", "N"}},
                                   {"d1", "first", "1"}));
    EXPECT_TRUE(logs::AppendXlsRow({folder.Path(), name, "CDTests", {}}, {"d2", "second", "2"}));
    return path;
}

std::vector<Values> AllRows(const std::string& path) {
    logs::CSpreadSheet sheet(path, "CDTests", false);
    std::vector<Values> rows;
    Values values;
    while (sheet.ReadRow(values))
        rows.push_back(values);
    return rows;
}

int RowsOf(const std::vector<std::string>& view, const std::string& sheet) {
    int rows = 0;
    bool in = false;
    for (const std::string& line : view) {
        if (line.rfind("sheet ", 0) == 0) in = line == "sheet " + sheet;
        if (in && line.find(",0 ") != std::string::npos) ++rows;
    }
    return rows;
}

} // namespace

// Values that must never split or change: quotes, brackets, the row separator, line breaks,
// UTF-8. They go in as bound texts, so none of them can change the statement.
TEST(XlsLog, ValuesComeBackAsTheyWent) {
    fw::MessageBoxScript boxes;
    test::TempFolder folder;
    const std::string path = MakeLog(folder);
    const Values odd = {"Don't ]Stop[ \"now\"?", "a\",;.?\"b,;.?c\r\nd", "Grüße 試験 ✓"};
    {
        logs::CSpreadSheet sheet(path, "CDTests", false);
        ASSERT_TRUE(sheet.IsOpen());
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddRow(odd));
        ASSERT_TRUE(sheet.Commit()) << sheet.GetLastError();
    }
    EXPECT_EQ(boxes.Count(), 0u);
    const std::vector<Values> rows = AllRows(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Values{"Disc ID", "Note", "N"}));
    EXPECT_EQ(rows[1], (Values{"d1", "first", "1"}));
    EXPECT_EQ(rows[3], odd);
    const std::vector<std::string> view = test::XlrdView(path);
    EXPECT_NE(std::find(view.begin(), view.end(), "3,0 Don't ]Stop[ \"now\"?"), view.end());
    EXPECT_NE(std::find(view.begin(), view.end(), "3,1 a\",;.?\"b,;.?c\r\\nd"), view.end());
}

// The sheet is written again over its table's columns alone: a note beside the table, and
// numbers in it, stay as they were.
TEST(XlsLog, CommitKeepsWhatLiesBesideTheTable) {
    fw::MessageBoxScript boxes;
    test::TempFolder folder;
    const std::string xml = folder.File("log.gnumeric"), path = folder.File("CDTests.xls");
    std::string cells;
    for (const char* cell :
         {"0\" Col=\"0\" ValueType=\"60\">Disc ID", "0\" Col=\"1\" ValueType=\"60\">N",
          "1\" Col=\"0\" ValueType=\"60\">d1", "1\" Col=\"1\" ValueType=\"40\">7",
          "4\" Col=\"5\" ValueType=\"60\">a note"})
        cells += std::string("<gnm:Cell Row=\"") + cell + "</gnm:Cell>";
    test::WriteBytes(xml, "<?xml version=\"1.0\"?><gnm:Workbook "
                          "xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\"><gnm:SheetNameIndex>"
                          "<gnm:SheetName>CDTests</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets>"
                          "<gnm:Sheet><gnm:Name>CDTests</gnm:Name><gnm:Cells>" +
                              cells + "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>");
    const test::ChildResult made = test::RunChild(
        {"/usr/bin/ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", xml, path});
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_TRUE(logs::AppendXlsRow({folder.Path(), "CDTests.xls", "CDTests", {}}, {"d2", "8"}));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(test::XlrdView(path),
              (std::vector<std::string>{"sheet CDTests", "0,0 Disc ID", "0,1 N", "1,0 d1", "1,1 #7",
                                        "2,0 d2", "2,1 8", "4,5 a note"}));
}

// The path goes into the connection string in braces: a ";" in it adds no attribute.
TEST(XlsLog, PathWithSemicolonAndBraceOpens) {
    fw::MessageBoxScript boxes;
    test::TempFolder folder;
    const std::string name = "log;READONLY=TRUE;x}.xls";
    const std::string path = MakeLog(folder, name);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    EXPECT_EQ(AllRows(path).size(), 3u);
}

TEST(XlsLog, SheetEdgeCases) {
    fw::MessageBoxScript boxes;
    test::TempFolder folder;
    const std::string path = MakeLog(folder);
    const std::string sha = test::Sha1(path);
    {
        logs::CSpreadSheet missing(path, "NoSuchSheet", false);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot Open Spreadsheet"}));
    }
    logs::CSpreadSheet sheet(path, "CDTests", false);
    ASSERT_TRUE(sheet.IsOpen());
    sheet.BeginTransaction();
    EXPECT_FALSE(sheet.AddRow({"a", "b", "c", "d"}));
    EXPECT_EQ(sheet.GetLastError(),
              "Number of columns to be added cannot be greater than the number of fields\n");
    EXPECT_FALSE(sheet.AddHeaders({"X", "Note"}, false));
    EXPECT_EQ(sheet.GetLastError(), "Duplicate header row field:Note\n");
    Values header;
    ASSERT_TRUE(sheet.ReadRow(header, 1));
    EXPECT_EQ(header, (Values{"Disc ID", "Note", "N"}));
    ASSERT_TRUE(sheet.AddRow({"five"}, 5));
    EXPECT_EQ(sheet.GetTotalRows(), 5);
    Values blank;
    ASSERT_TRUE(sheet.ReadRow(blank, 4));
    EXPECT_EQ(blank, (Values{" ", " ", " "}));
    EXPECT_FALSE(sheet.ReadRow(blank, 6));
    EXPECT_EQ(sheet.GetLastError(),
              "Desired row is greater than total number of rows in spreadsheet\n");
    EXPECT_EQ(test::Sha1(path), sha); // nothing written before the commit
}

TEST(XlsLog, TextModeRows) {
    test::TempFolder folder;
    const std::string path = folder.File("rows.txt");
    test::WriteBytes(path, "\"only\"\r\n\"a\";\"b\"\r\nx;y;z\r\n");
    logs::CSpreadSheet sheet(path, ";", true);
    EXPECT_EQ(test::ReadBytes(path + ".bak"), "\"only\"\r\n\"a\";\"b\"\r\nx;y;z\r\n");
    EXPECT_EQ(sheet.GetTotalRows(), 3);
    EXPECT_EQ(sheet.GetTotalColumns(), 3);
    Values values;
    ASSERT_TRUE(sheet.ReadRow(values, 1));
    EXPECT_EQ(values, (Values{"only"}));
    ASSERT_TRUE(sheet.ReadRow(values, 2));
    EXPECT_EQ(values, (Values{"a", "b"}));
    ASSERT_TRUE(sheet.ReadRow(values));
    EXPECT_EQ(values, (Values{"x", "y", "z"}));
    ASSERT_TRUE(sheet.AddRow({"n", "m"}));
    EXPECT_EQ(test::ReadBytes(path), "\"only\"\r\n\"a\";\"b\"\r\nx;y;z\r\n\"n\";\"m\"\r\n");
}

// A row the sheet cannot take fails the whole commit: the workbook keeps every row it had, and
// the caller says so.
TEST(XlsLog, FailedCommitLeavesTheWorkbookAndIsReported) {
    fw::MessageBoxScript boxes;
    test::TempFolder folder;
    const std::string path = MakeLog(folder);
    const std::string sha = test::Sha1(path);
    {
        logs::CSpreadSheet sheet(path, "CDTests", false);
        ASSERT_TRUE(sheet.IsOpen());
        sheet.BeginTransaction();
        ASSERT_TRUE(sheet.AddRow({"long", std::string(256, 'x')}));
        EXPECT_FALSE(sheet.Commit());
        EXPECT_NE(sheet.GetLastError().find("longer than 255"), std::string::npos)
            << sheet.GetLastError();
    }
    EXPECT_EQ(test::Sha1(path), sha);
    EXPECT_EQ(AllRows(path).size(), 3u);
    {
        // Outside a transaction the row's own write fails it.
        logs::CSpreadSheet sheet(path, "CDTests", false);
        EXPECT_FALSE(sheet.AddRow({"long", std::string(256, 'x')}));
    }
    EXPECT_EQ(test::Sha1(path), sha);

    fw::WaitBoxScript waits;
    EXPECT_FALSE(logs::AppendXlsRow({folder.Path(), "CDTests.xls", "CDTests", {}},
                                    {"long", std::string(300, 'y')}));
    EXPECT_EQ(test::Sha1(path), sha);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind("Cannot Save CDTests.xls\r\n", 0), 0u) << boxes.Texts()[0];
    EXPECT_EQ(waits.Events(),
              (std::vector<std::string>{"open Saving CDTests.xls... Please Wait", "close"}));
    // The box waits for the user with the workbook let go.
    test::LockProbe probe(path);
    EXPECT_FALSE(logs::AppendXlsRow({folder.Path(), "CDTests.xls", "CDTests", {}},
                                    {"long", std::string(300, 'y')}));
    EXPECT_EQ(probe.free, std::vector<bool>{true});
}

// The workbook is held from the read to the write: two programs appending together lose no
// row.
TEST(XlsLog, TwoProgramsAppendingLoseNoRow) {
    test::TempFolder dir;
    MakeLog(dir);
    {
        test::ChildProcess a(LOGS_CHILD, {dir.Path(), "100", "a", "ack"});
        test::ChildProcess b(LOGS_CHILD, {dir.Path(), "100", "b", "ack"});
        while (a.Receive() >= 0 || b.Receive() >= 0) {
        }
        EXPECT_EQ(a.Wait(), 0);
        EXPECT_EQ(b.Wait(), 0);
    }
    EXPECT_EQ(AllRows(dir.File("CDTests.xls")).size(), 203u);
    EXPECT_EQ(RowsOf(test::XlrdView(dir.File("CDTests.xls")), "CDTests"), 203);
}

// A program killed while it commits leaves a workbook that opens, with every row it had
// reported as written.
TEST(XlsLog, KilledWhileCommittingLosesNoAcknowledgedRow) {
    test::TempFolder dir;
    const std::string path = MakeLog(dir);
    size_t acknowledged = 2;
    for (int round = 0; round < 8; ++round) {
        test::ChildProcess child(LOGS_CHILD,
                                 {dir.Path(), "1000", "k" + std::to_string(round), "ack"});
        for (int i = 0; i < 3 + round * 2; ++i)
            if (child.Receive() >= 0) ++acknowledged;
        // Into the wait box, the read or the write of the next row.
        usleep(useconds_t(round) * 7000);
        kill(child.Pid(), SIGKILL);
        child.Wait();
        const std::vector<Values> rows = AllRows(path);
        ASSERT_GE(rows.size(), acknowledged + 1) << "round " << round;
        acknowledged = rows.size() - 1; // a row written but not yet told counts too
        EXPECT_EQ(test::XlrdView(path).front(), "sheet CDTests") << "round " << round;
    }
}

// A workbook that is damaged, read-only or held by another program gets the boxes and stays
// as it was (read-only in a program of an unprivileged user, since root ignores modes).
TEST(XlsLog, DamagedReadOnlyAndLockedWorkbooksAreLeftAlone) {
    const char* const boxes = "Cannot open spreadsheet - may be in use\nCannot Open Spreadsheet\n";
    for (const std::string kind : {"damaged", "read-only", "locked"}) {
        test::TempFolder dir;
        const std::string path = MakeLog(dir);
        if (kind == "damaged")
            test::WriteBytes(path, std::string("PK\x03\x04", 4) + std::string(900, 'z'));
        const bool unprivileged = kind == "read-only" && test::RunningAsRoot();
        if (unprivileged) {
            ASSERT_EQ(chown(dir.Path().c_str(), test::kUnprivileged, test::kUnprivileged), 0);
            ASSERT_EQ(chown(path.c_str(), test::kUnprivileged, test::kUnprivileged), 0);
        }
        if (kind == "read-only") {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        fw::LockedFile holder;
        if (kind == "locked") {
            ASSERT_TRUE(holder.Open(path, false, 0));
        }
        const std::string sha = test::Sha1(path);
        const test::ChildResult r =
            test::RunChild({LOGS_CHILD, dir.Path(), "1", "x", "boxes"}, {}, unprivileged);
        EXPECT_EQ(r.code, 1) << kind;
        EXPECT_EQ(r.output, boxes) << kind;
        holder.Close();
        EXPECT_EQ(test::Sha1(path), sha) << kind;
    }
}

// The titles of a log made anew name every column once: a name twice is refused as a header.
TEST(XlsLog, TitlesNameEveryColumnOnce) {
    struct Case {
        const std::vector<std::string>& titles;
        size_t columns;
        const char* last;
    };
    const Case cases[] = {
        {logs::CdWk1Titles(), 49, "Max I3"},
        {logs::CdXlsTitles(), 60, "Max I3"},
        {logs::DvdWk1Titles(), 45, "Max RES"},
        {logs::DvdXlsTitles(), 56, "Max RES"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.titles.size(), c.columns);
        EXPECT_EQ(c.titles.back(), c.last);
        std::vector<std::string> sorted = c.titles;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.columns;
    }
    EXPECT_EQ(logs::DvdXlsTitles()[34], "UNCR");
    EXPECT_EQ(logs::DvdWk1Titles()[23], "UNCR");
}
