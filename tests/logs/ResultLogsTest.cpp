#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "CRVKDoc.h"
#include "CSpreadSheet.h"
#include "FakeDocumentContext.h"
#include "LogFileHelpers.h"
#include "TempFolder.h"
#include "XlsLog.h"
#include "framework/MessageBoxScript.h"
#include "framework/WaitBoxScript.h"

namespace test = rvk::test;

namespace {

class ResultLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", docs.Path().c_str(), 1);
        doc = std::make_unique<CRVKDoc>();
        doc->m_bAutoDelete = false;
        doc->DiscId = "=DISC,7";
        doc->FilePath = docs.File("disc 7.rvk");
        for (int i = 0; i < kErrorRateItems; ++i)
            doc->ErrorRateResults[i] = float(i) + 0.25f;
        doc->ErrorRateResults[15] = 40000; // Tot E32
        doc->ErrorRateResults[23] = 4.0f;  // GRADE
        for (int i = 0; i < kAnalogItems; ++i)
            doc->AnalogResults[i] = float(i) + 0.5f;
        doc->TestOutcomes[kErrorTestStatus] = 4;
        doc->TestOutcomes[kAnalogStatus] = 3;
        program.UserValues[0] = "two\nlines";
    }
    void TearDown() override {
        doc->OnCloseDocument();
        doc.reset();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    std::string Data(const char* name) const { return docs.Path() + "/RVK Data/" + name; }

    test::TempFolder docs;
    FakeDocumentContext program;
    rvk::framework::MessageBoxScript boxes;
    std::unique_ptr<CRVKDoc> doc;
};

} // namespace

TEST_F(ResultLogsTest, WorksheetLineEndsAtColumn39OrWithTheModuleAt48) {
    doc->AppendWk1();
    program.modulePresent = true;
    doc->AppendWk1();
    EXPECT_EQ(boxes.Count(), 0u);
    const std::vector<std::string> records = test::Wk1Records(Data("CDTests.wk1"));
    ASSERT_EQ(records.size(), 1 + 49 + 40 + 49 + 1u) << records[0];
    // 51 records before the first line: row 3; 51 + 40 before the second: row 4.
    EXPECT_EQ(records[50], "LABEL 3 0 255 =DISC,7");
    EXPECT_EQ(records[51], "LABEL 3 1 255 disc 7");
    EXPECT_EQ(records[53], "LABEL 3 3 255 F");
    EXPECT_EQ(records[54], "LABEL 3 4 255 ABORT");
    EXPECT_EQ(records[55], "NUMBER 3 5 1 0.25");
    EXPECT_EQ(records[56], "INTEGER 3 6 0 8");
    EXPECT_EQ(records[77], "NUMBER 3 27 0 40000.0"); // Tot E32 past the 16-bit INTEGER
    EXPECT_EQ(records[78], "NUMBER 3 28 1 5.5");     // Min TE
    EXPECT_EQ(records[89], "NUMBER 3 39 1 20.5");    // Max JIT
    EXPECT_EQ(records[90].substr(0, 9), "LABEL 4 0");
    EXPECT_EQ(records[129], "NUMBER 4 39 1 20.5");
    EXPECT_EQ(records[138], "NUMBER 4 48 2 16.5"); // Max I3
    EXPECT_EQ(records[139], "EOF");
}

TEST_F(ResultLogsTest, SummaryLineHoldsItsFieldsWhateverTheValues) {
    doc->WriteTextResults(0, 0, 0);
    ASSERT_EQ(boxes.Count(), 0u);
    const test::ChildResult r = test::RunChild(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "rows = [r for r in csv.reader(open(sys.argv[1], newline='')) if r]\n"
         "print(len(rows), len(rows[0]), repr(rows[0][0]), repr(rows[0][2]), rows[0][13:16],"
         " rows[0][34:39], rows[0][-1])\n",
         Data("CDTests.txt")});
    EXPECT_EQ(r.output, "1 59 \"'=DISC,7\" 'two\\nlines' ['F', 'ABORT', '0.2'] ['6.2', '14', '22', "
                        "'40000', '5.5'] 16.50\n");
}

TEST_F(ResultLogsTest, PerSampleFileLiesBesideTheTestFile) {
    program.CSVType = 0;
    for (int c = 0; c < kChannelCount; ++c) {
        doc->ChannelSeries[c] = std::make_unique<rvk::chartkit::QCDynData>("c", "c");
        for (int i = 0; i < 3; ++i)
            doc->ChannelSeries[c]->AppendPoint(float(c * 10 + i));
    }
    doc->SessionTable[0].Start = 150;
    doc->TestStartSector = 75 * 58;
    doc->WriteTextResults(3, 3, 3);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(test::ReadBytes(docs.File("disc 7.csv")),
              "ATIME,BLER,E11,E21,E31,E12,E22,E32,TE,FE,BETA,JITTER,REF,I11,I3\r"
              "01:00, 0, 10, 20, 30, 40, 50, 60,120, 110,100.0,130.0,70.0, 80.00, 90.00\r"
              "01:15, 1, 11, 21, 31, 41, 51, 61,121, 111,101.0,131.0,71.0, 81.00, 91.00\r"
              "01:30, 2, 12, 22, 32, 42, 52, 62,121, 111,102.0,132.0,72.0, 82.00, 92.00\r");
}

TEST_F(ResultLogsTest, WorkbookRowHoldsSixtyValuesUnderTheSheetsTitles) {
    rvk::framework::WaitBoxScript waits;
    std::strcpy(doc->DiscInfo.MediaId, "MID,1");
    doc->AppendXls();
    doc->DiscId = "second";
    doc->AppendXls();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(waits.Events(),
              (std::vector<std::string>{"open Saving CDTests.xls... Please Wait", "close",
                                        "open Saving CDTests.xls... Please Wait", "close"}));
    rvk::logs::CSpreadSheet sheet(Data("CDTests.xls"), "CDTests", false);
    ASSERT_TRUE(sheet.IsOpen());
    std::vector<std::string> titles, first, second;
    ASSERT_TRUE(sheet.ReadRow(titles, 1));
    ASSERT_TRUE(sheet.ReadRow(first));
    ASSERT_TRUE(sheet.ReadRow(second));
    EXPECT_EQ(sheet.GetTotalRows(), 3);
    ASSERT_EQ(titles.size(), 60u);
    EXPECT_EQ(titles[12], "Media ID");
    EXPECT_EQ(titles[38], "Tot E32");
    EXPECT_EQ(titles[59], "Max I3");
    ASSERT_EQ(first.size(), 60u);
    EXPECT_EQ(first[0], "=DISC,7");
    EXPECT_EQ(first[1], "disc 7");
    EXPECT_EQ(first[2], "two\nlines");
    EXPECT_EQ(first[12], "MID,1");
    EXPECT_EQ(first[14], "F");
    EXPECT_EQ(first[15], "ABORT");
    EXPECT_EQ(first[16], "0.2");   // Ave BLER, "%2.1f"
    EXPECT_EQ(first[17], " 8");    // Pk BLER, "%2.0f"
    EXPECT_EQ(first[34], " 7");    // Tot E22
    EXPECT_EQ(first[38], "40000"); // Tot E32
    EXPECT_EQ(first[54], "1.50");  // Min I11, "%2.2f"
    EXPECT_EQ(second[0], "second");
}

TEST_F(ResultLogsTest, WorkbookWithoutTheSheetIsNotOpened) {
    {
        rvk::framework::MessageBoxScript quiet;
        rvk::logs::AppendXlsRow({docs.Path() + "/RVK Data", "CDTests.xls", "Other", {"A"}}, {"x"});
    }
    const std::string sha = test::Sha1(Data("CDTests.xls"));
    doc->AppendXls();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot Open Spreadsheet"}));
    EXPECT_EQ(test::Sha1(Data("CDTests.xls")), sha);
}
