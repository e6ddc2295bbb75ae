#include <gtest/gtest.h>

#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "TextLog.h"
#include "framework/MessageBoxScript.h"

namespace logs = rvk::logs;
namespace test = rvk::test;

TEST(TextLog, TextFieldsAreQuotedOnlyWhenTheyWouldSplit) {
    const std::pair<std::string, std::string> cases[] = {
        {"ABC 123", "ABC 123"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
        {"semi;colon ?.", "semi;colon ?."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(logs::CsvText(in), out) << in;
    EXPECT_EQ(logs::CsvInertText("=SUM(A1)"), "'=SUM(A1)");
    EXPECT_EQ(logs::CsvInertText("+1"), "'+1");
    EXPECT_EQ(logs::CsvInertText("-1,2"), "\"'-1,2\"");
    EXPECT_EQ(logs::CsvInertText("@x"), "'@x");
    EXPECT_EQ(logs::CsvInertText("A=1"), "A=1");
}

TEST(TextLog, LinesEndCrLfCrAndReadBackAsTheirFields) {
    test::TempFolder dir;
    const logs::TextLogFile log{dir.Path() + "/RVK Data", "CDTests.txt"};
    rvk::framework::MessageBoxScript boxes;
    ASSERT_TRUE(
        logs::AppendTextLine(log, {logs::CsvInertText("=1,2"), logs::CsvText("a\r\nb"), "1.5"}));
    ASSERT_TRUE(logs::AppendTextLine(log, {logs::CsvText("q\"x"), "", "0.25"}));
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string path = log.folder + "/CDTests.txt";
    const std::string bytes = test::ReadBytes(path);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), ",0.25\r\n\r");
    // Python's reader, each row as its fields joined by '|', the empty rows the lone CRs make
    // left out.
    const test::ChildResult r = test::RunChild(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "for row in csv.reader(open(sys.argv[1], newline='')):\n"
         "    row and print('|'.join(row).replace('\\r', '<CR>').replace('\\n', '<LF>'))\n",
         path});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(test::Lines(r.output),
              (std::vector<std::string>{"'=1,2|a<CR><LF>b|1.5", "q\"x||0.25"}));
}

TEST(TextLog, SampleRowsTakeTheMinuteAndQuarterPoints) {
    logs::SampleLog log;
    log.header = "H\r";
    log.rows = 62;
    for (int c = 0; c < logs::kSampleColumns; ++c)
        for (size_t i = 0; i < log.rows; ++i)
            log.columns[size_t(c)].push_back(float(c * 1000 + int(i)));
    log.startSeconds = 150; // 02:30
    const std::vector<std::string> rows = [&] {
        std::vector<std::string> out;
        const std::string text = logs::SampleLogText(log);
        for (size_t at = 0, cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
            out.push_back(text.substr(at, cr - at));
        EXPECT_EQ(text.find('\n'), std::string::npos);
        return out;
    }();
    ASSERT_EQ(rows.size(), 63u);
    EXPECT_EQ(rows[0], "H");
    // Row i: TE and FE at i / 60 rounded up, BETA and JITTER at i / 15 rounded up.
    EXPECT_EQ(rows[1], "02:30, 0, 1000, 2000, 3000, 4000, 5000, 6000,7000, 8000,9000.0,10000.0,"
                       "11000.0, 12000.00, 13000.00");
    EXPECT_EQ(rows[61], "03:30, 60, 1060, 2060, 3060, 4060, 5060, 6060,7001, 8001,9004.0,10004.0,"
                        "11060.0, 12060.00, 13060.00");
    EXPECT_EQ(rows[62], "03:31, 61, 1061, 2061, 3061, 4061, 5061, 6061,7002, 8002,9005.0,10005.0,"
                        "11061.0, 12061.00, 13061.00");

    // BETA and JITTER at every row, 15 seconds apart; points past the series read as 0.
    log.betaEveryRow = log.jitterEveryRow = true;
    log.stepSeconds = 15;
    log.startSeconds = 0;
    log.columns[0].resize(2);
    const std::string text = logs::SampleLogText(log);
    EXPECT_NE(text.find("\r00:15, 1, 1001,"), std::string::npos);
    EXPECT_NE(text.find("\r00:45, 0, 1003,"), std::string::npos);
    EXPECT_NE(text.find(",9003.0,10003.0,"), std::string::npos);
    EXPECT_NE(text.find("\r15:15, 0, 1061,"), std::string::npos);

    // No rows: the file is made empty.
    test::TempFolder dir;
    test::WriteBytes(dir.File("t.csv"), "old");
    log.rows = 0;
    log.path = dir.File("t.csv");
    ASSERT_TRUE(logs::WriteSampleLog(log));
    EXPECT_EQ(test::ReadBytes(log.path), "");
}
