#include <gtest/gtest.h>

#include <cstdlib>

#include "CdLogTitles.h"
#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "Wk1Log.h"
#include "Wk1Records.h"
#include "framework/MessageBoxScript.h"

using rvk::logs::Wk1Cell;
namespace logs = rvk::logs;
namespace test = rvk::test;

namespace {

// BOF, then fillers up to `records` records with the EOF.
std::string Worksheet(size_t records) {
    std::string bytes;
    logs::WriteWk1Bof(bytes);
    for (size_t i = 2; i < records; ++i)
        logs::WriteWk1Integer(int16_t(i), 1, uint16_t(i % 200), bytes);
    logs::WriteWk1Eof(bytes);
    return bytes;
}

logs::Wk1LogFile Log(const test::TempFolder& dir) {
    return {dir.Path() + "/RVK Data", "CDTests.wk1", 35, logs::CdWk1Titles()};
}

} // namespace

TEST(Wk1Log, LineRowFollowsTheRecordCountAndCellsKeepTheLayout) {
    const std::string longText(300, 'x');
    const std::vector<Wk1Cell> cells = {
        Wk1Cell::Label("Zürich ⌘"), Wk1Cell::Integer(-12.9),  Wk1Cell::Integer(40000),
        Wk1Cell::Number(2.25, 2),   Wk1Cell::Label(longText), Wk1Cell::Integer(32767.5),
    };
    struct Case {
        size_t records;
        int row;
    } cases[] = {{69, 3}, {70, 4}, {104, 4}, {105, 5}};
    for (const Case& c : cases) {
        test::TempFolder dir;
        std::string bytes = Worksheet(c.records);
        bool full = true;
        ASSERT_TRUE(logs::AddWk1Line(bytes, 35, cells, full));
        EXPECT_FALSE(full);
        test::WriteBytes(dir.File("t.wk1"), bytes);
        std::vector<std::string> records = test::Wk1Records(dir.File("t.wk1"));
        ASSERT_EQ(records.size(), c.records + cells.size()) << records[0];
        const std::string r = " " + std::to_string(c.row) + " ";
        const std::vector<std::string> line(records.end() - 7, records.end());
        EXPECT_EQ(line, (std::vector<std::string>{
                            "LABEL" + r + "0 255 Z\u00fcrich ?",
                            "INTEGER" + r + "1 0 -12",
                            "NUMBER" + r + "2 0 40000.0",
                            "NUMBER" + r + "3 2 2.25",
                            "LABEL" + r + "4 255 " + std::string(240, 'x'),
                            "INTEGER" + r + "5 0 32767",
                            "EOF",
                        }))
            << c.records;
    }
}

TEST(Wk1Log, MissingWorksheetIsMadeWithTitlesAndReadBySpreadsheetPrograms) {
    test::TempFolder dir;
    test::TempFolder home("rvk-ssconvert");
    rvk::framework::MessageBoxScript boxes;
    ASSERT_TRUE(logs::AppendWk1Line(
        Log(dir), {Wk1Cell::Label("DISC, 1"), Wk1Cell::Integer(40000), Wk1Cell::Number(1.5, 1)}));
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string path = dir.Path() + "/RVK Data/CDTests.wk1";
    std::vector<std::string> records = test::Wk1Records(path);
    ASSERT_EQ(records.size(), 1 + 49 + 3 + 1u) << records[0];
    EXPECT_EQ(records[1], "LABEL 0 0 255 Disc ID");
    EXPECT_EQ(records[49], "LABEL 0 48 255 Max I3");
    EXPECT_EQ(records[50], "LABEL 3 0 255 DISC, 1"); // 51 records: row 51 / 35 + 2

    if (system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
    const std::string csv = dir.File("out.csv");
    const test::ChildResult r =
        test::RunChild({"/usr/bin/env", "HOME=" + home.Path(), "ssconvert", path, csv});
    ASSERT_EQ(r.code, 0) << r.output;
    const std::vector<std::string> rows = test::Lines(test::ReadBytes(csv));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(0, 34), "\"Disc ID\",\"Test File\",\"Test Time\",");
    EXPECT_EQ(rows[0].substr(rows[0].size() - 18), ",\"Ave I3\",\"Max I3\"");
    EXPECT_EQ(rows[1], std::string(48, ','));
    EXPECT_EQ(rows[3], "\"DISC, 1\",40000,1.5" + std::string(46, ','));

    // The office suite reads it too; it keeps the labels' "," prefix as part of their text.
    if (system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no office suite";
    const test::ChildResult office =
        test::RunChild({"/usr/bin/soffice", "-env:UserInstallation=file://" + home.File("office"),
                        "--headless", "--convert-to", "csv", "--outdir", dir.File("office"), path},
                       {}, false, 55000);
    ASSERT_EQ(office.code, 0) << office.output;
    const std::vector<std::string> read =
        test::Lines(test::ReadBytes(dir.File("office/CDTests.csv")));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].substr(0, 37), "\",Disc ID\",\",Test File\",\",Test Time\",");
    EXPECT_EQ(read[3], "\",DISC, 1\",40000,1.5" + std::string(46, ','));
}

TEST(Wk1Log, DamagedOrFullWorksheetIsLeftAsItWas) {
    std::string full;
    logs::WriteWk1Bof(full);
    // Enough empty records that the next line's row passes 65535.
    full += std::string(size_t(65534) * 35 * 4, '\0');
    logs::WriteWk1Eof(full);
    std::string noEof = Worksheet(10);
    noEof.resize(noEof.size() - 4);
    std::string torn = Worksheet(10);
    torn.resize(torn.size() - 7);
    torn += std::string("\x0f\x00\x30\x00\xff", 5);
    struct Case {
        const char* what;
        std::string bytes;
        const char* box;
    } cases[] = {
        {"no EOF", noEof, "Cannot Open CDTests.wk1"},
        {"torn record", torn, "Cannot Open CDTests.wk1"},
        {"a BOF alone", std::string("\0\0\2\0\6\4", 6), "Cannot Open CDTests.wk1"},
        {"full", full, "CDTests.wk1 is full"},
    };
    for (const Case& c : cases) {
        test::TempFolder dir;
        dir.AddFolder("RVK Data");
        const std::string path = dir.Path() + "/RVK Data/CDTests.wk1";
        test::WriteBytes(path, c.bytes);
        const std::string before = test::Sha1(path);
        rvk::framework::MessageBoxScript boxes;
        EXPECT_FALSE(logs::AppendWk1Line(Log(dir), {Wk1Cell::Label("x")})) << c.what;
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box}) << c.what;
        EXPECT_EQ(test::Sha1(path), before) << c.what;
        // The box waits for the user with the worksheet let go.
        test::LockProbe probe(path);
        EXPECT_FALSE(logs::AppendWk1Line(Log(dir), {Wk1Cell::Label("x")})) << c.what;
        EXPECT_EQ(probe.free, std::vector<bool>{true}) << c.what;
    }
}
