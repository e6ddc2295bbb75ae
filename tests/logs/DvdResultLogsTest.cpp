// The DVD document's logs: its fields in the worksheet's cells, read back by an independent
// reader, and in the text log's line, read back by Python's csv module.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>

#include "CDVDDoc.h"
#include "CSpreadSheet.h"
#include "FakeDocumentContext.h"
#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "framework/MessageBoxScript.h"
#include "framework/WaitBoxScript.h"

namespace test = rvk::test;

namespace {

class DvdResultLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", docs.Path().c_str(), 1);
        doc = std::make_unique<CDVDDoc>();
        doc->m_bAutoDelete = false;
        doc->DiscId = "=DVD,9";
        doc->FilePath = docs.File("disc 9.yrn");
        for (int i = 0; i < 21; ++i)
            doc->ErrorRateResults[i] = float(i) + 0.25f;
        doc->ErrorRateResults[14] = 1234567; // Tot PI Bytes
        doc->ErrorRateResults[13] = 2.0f;    // GRADE
        for (int i = 0; i < kAnalogItems; ++i)
            doc->AnalogResults[i] = float(i) + 0.5f;
        doc->TestOutcomes[kErrorTestStatus] = 3;
        program.UserValues[9] = "a,b";
    }
    void TearDown() override {
        doc->OnCloseDocument();
        doc.reset();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    std::string Data(const char* name) const { return docs.Path() + "/YRN Data/" + name; }

    test::TempFolder docs;
    FakeDocumentContext program;
    rvk::framework::MessageBoxScript boxes;
    std::unique_ptr<CDVDDoc> doc;
};

// A new worksheet holds its 45 titles: the first line goes to row 4; without the module's
// levels it ends at column 35, with them at 44; a total past 32767 is a NUMBER.
TEST_F(DvdResultLogsTest, WorksheetLineEndsAtColumn35OrWithTheModuleAt44) {
    doc->AppendWk1();
    doc->ModuleData = 1;
    doc->AppendWk1();
    EXPECT_EQ(boxes.Count(), 0u);
    const std::vector<std::string> records = test::Wk1Records(Data("DVDTests.wk1"));
    ASSERT_EQ(records.size(), 1 + 45 + 36 + 45 + 1u) << records[0];
    EXPECT_EQ(records[1], "LABEL 0 0 255 Disc ID");
    EXPECT_EQ(records[45], "LABEL 0 44 255 Max RES");
    EXPECT_EQ(records[46], "LABEL 4 0 255 =DVD,9");
    EXPECT_EQ(records[47], "LABEL 4 1 255 disc 9");
    EXPECT_EQ(records[49], "LABEL 4 3 255 C");
    EXPECT_EQ(records[50], "LABEL 4 4 255 FAIL");
    EXPECT_EQ(records[51], "NUMBER 4 5 1 0.25");       // Ave PI Bytes
    EXPECT_EQ(records[57], "INTEGER 4 11 0 7");        // Pk PI Bytes
    EXPECT_EQ(records[63], "NUMBER 4 17 0 1234567.0"); // Tot PI Bytes
    EXPECT_EQ(records[68], "INTEGER 4 22 0 19");       // Tot POF
    EXPECT_EQ(records[69], "INTEGER 4 23 0 6");        // UNCR
    EXPECT_EQ(records[70], "NUMBER 4 24 1 5.5");       // Min TE
    EXPECT_EQ(records[81], "NUMBER 4 35 1 20.5");      // Max JIT
    // 46 + 36 records before the second line: row 5.
    EXPECT_EQ(records[82].substr(0, 9), "LABEL 5 0");
    EXPECT_EQ(records[117], "NUMBER 5 35 1 20.5");
    EXPECT_EQ(records[120], "NUMBER 5 38 1 14.5"); // Max REF
    EXPECT_EQ(records[121], "NUMBER 5 39 2 1.5");  // Min MOD
    EXPECT_EQ(records[126], "NUMBER 5 44 2 16.5"); // Max RES
    EXPECT_EQ(records[127], "EOF");
}

TEST_F(DvdResultLogsTest, SummaryLineHoldsItsFields) {
    doc->WriteTextResults(0, 0, 0);
    ASSERT_EQ(boxes.Count(), 0u);
    const test::ChildResult r = test::RunChild(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "rows = [r for r in csv.reader(open(sys.argv[1], newline='')) if r]\n"
         "print(len(rows), len(rows[0]), repr(rows[0][0]), rows[0][11], rows[0][13:16],"
         " rows[0][21:23], rows[0][27:29], rows[0][-1])\n",
         Data("DVDTests.txt")});
    // Ten user values, the averages, peaks and totals (no UNCR), and 21 analog values.
    EXPECT_EQ(r.output, "1 54 \"'=DVD,9\" a,b ['C', 'FAIL', '0.2'] ['7', '8'] "
                        "['1234567', '15'] 16.50\n");
}

// The per-sample form, CSVType off: one row per 256 sectors from the test's start, one TE and FE
// point per 98 rows (a blank-test block), BETA and JITTER every seventh row without the module.
TEST_F(DvdResultLogsTest, PerSampleRowsCountSectorsAndTakeTheBlocksPoints) {
    program.CSVType = 0;
    doc->TestStartSector = 4096;
    for (int c = 0; c < kChannelCount; ++c) {
        doc->ChannelSeries[c]->Reset();
        for (int i = 0; i < 120; ++i)
            doc->ChannelSeries[c]->AppendPoint(float(c * 1000 + i));
    }
    doc->WriteTextResults(100, 20, 2);
    ASSERT_EQ(boxes.Count(), 0u);
    std::ifstream in(docs.File("disc 9.csv"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = text.find('\r', at)) != std::string::npos; at = end + 1)
        rows.push_back(text.substr(at, end - at));
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows[0], "SECTOR,PIB,PIE,PIF,POB,POE,POF,UNCR,TE,FE,BETA,JITTER,REF,MOD,RES");
    // Row i: PIB..UNCR at point i, TE and FE at point ceil(i / 98), BETA and JITTER at
    // ceil(i / 7), REF, MOD and RES at i.
    EXPECT_EQ(rows[1], "004096,0,1000,2000,3000,4000,5000,6000,12000,11000,10000.0,13000.0,"
                       "7000.0,8000.00,9000.00");
    EXPECT_EQ(rows[99], "029184,98,1098,2098,3098,4098,5098,6098,12001,11001,10014.0,13014.0,"
                        "7098.0,8098.00,9098.00");
    EXPECT_EQ(rows[100].substr(0, 6), "029440");
    EXPECT_EQ(rows[100].substr(rows[100].find("6099,") + 5, 12), "12002,11002,");
    // With BETA on every row, the rows are 1875 sectors apart and take BETA and JITTER as read.
    doc->WriteTextResults(10, 10, 1);
    std::ifstream again(docs.File("disc 9.csv"), std::ios::binary);
    const std::string text2((std::istreambuf_iterator<char>(again)), {});
    EXPECT_NE(text2.find("\r005971,1,"), std::string::npos) << text2.substr(0, 200);
    EXPECT_NE(text2.find(",10001.0,13001.0,"), std::string::npos);
}

} // namespace

// The workbook's row: 47 values, 56 with the module's levels, under the sheet's 56 titles.
TEST_F(DvdResultLogsTest, WorkbookRowHoldsItsValuesUnderTheSheetsTitles) {
    rvk::framework::WaitBoxScript waits;
    doc->AppendXls();
    doc->ModuleData = 1;
    doc->AppendXls();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(waits.Events().front(), "open Saving DVDTests.xls... Please Wait");
    rvk::logs::CSpreadSheet sheet(Data("DVDTests.xls"), "DVDTests", false);
    ASSERT_TRUE(sheet.IsOpen());
    std::vector<std::string> titles, plain, levels;
    ASSERT_TRUE(sheet.ReadRow(titles, 1));
    ASSERT_TRUE(sheet.ReadRow(plain));
    ASSERT_TRUE(sheet.ReadRow(levels));
    EXPECT_EQ(titles.size(), 56u);
    // A short row reads back padded to the sheet's columns: its values end at 47.
    ASSERT_GE(plain.size(), 47u);
    for (size_t i = 47; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], "") << i;
    ASSERT_EQ(levels.size(), 56u);
    EXPECT_EQ(plain[0], "=DVD,9");
    EXPECT_EQ(plain[1], "disc 9");
    EXPECT_EQ(plain[11], "a,b");
    EXPECT_EQ(plain[14], "C");
    EXPECT_EQ(plain[15], "FAIL");
    EXPECT_EQ(plain[16], "0.2");     // Ave PI Bytes, "%2.1f"
    EXPECT_EQ(plain[28], "1234567"); // Tot PI Bytes, "%2.0f"
    EXPECT_EQ(levels[50], "1.50");   // Min MOD, "%2.2f"
}
