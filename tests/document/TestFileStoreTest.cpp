// The CD and DVD documents stored to their test files and loaded from them: the file's bytes
// come back the same, a refused file changes nothing, a loaded test keeps its own bench's facts.
#include <gtest/gtest.h>

#include <fstream>

#include "CDVDDoc.h"
#include "CRVKDoc.h"
#include "FakeDocumentContext.h"
#include "Grade.h"
#include "MediaMode.h"
#include "TempFolder.h"
#include "YrnFileReader.h"
#include "YrnFileWriter.h"
#include "framework/MessageBoxScript.h"

namespace test = rvk::test;

namespace {

// Binary mode matters here, as the results are compared byte for byte and cut at fixed offsets. A
// missing file reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// document opens the file.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps one bench's settings in program and makes CD documents on demand. The tests mostly go in a
// circle: fill a document or a file structure, store it, change the bench, load it in another
// document, then check the fields or store once more and compare bytes. What the bench has and
// what the file says are given different values, so a mix-up of the two shows.
class TestFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        program.RVKSerialNo = "SN-0042";
        program.modulePresent = true;
        program.moduleVersion = 1.1f;
        program.UserValues[3] = "operator";
        MediaMode = kMediaCd;
    }
    void TearDown() override {
        // Closes only the CD documents made by NewDoc. A CDVDDoc is held by its own test, which
        // closes it itself.
        for (auto& d : docs)
            d->OnCloseDocument();
        MediaMode = kMediaCd;
    }
    // The returned reference stays valid when later calls make the vector grow, because the vector
    // moves only the owning pointers and not the documents. Since those pointers own them,
    // automatic deletion on close is turned off.
    CRVKDoc& NewDoc() {
        docs.push_back(std::make_unique<CRVKDoc>());
        docs.back()->m_bAutoDelete = false;
        return *docs.back();
    }
    // A live test with something in every part of the file.
    CRVKDoc& LiveTest() {
        CRVKDoc& d = NewDoc();
        d.DiscInfo.FirstTrack = 1;
        d.DiscInfo.LastTrack = 12;
        d.DiscInfo.Sessions = d.DiscInfo.SessionCount = 1;
        d.DiscInfo.TestTime = 1700000000;
        std::strcpy(d.DiscInfo.MediaId, "97m24s01f");
        d.TrackTable[0][1].Start = 150;
        d.TrackTable[0][1].SetIsrc("USRC17607839");
        d.SessionTable[0].LastTrack = 12;
        d.TestOutcomes[kErrorTestStatus] = 1;
        d.TestOutcomes[kAnalogStatus] = 1;
        d.DiscId = "DEMO_DISC";
        d.DiscSignature = "ab12";
        d.TestsRun = 1 | rvk::measure::kTestsRunAnalog;
        d.TestStartSector = 4350;
        d.SafeDiscFound = 1;
        // The first seven series get five points and the others three. A value tells its place:
        // point 2 of series 10 is 10 * 10 + 2 = 102, so a point loaded into the wrong series or
        // position is noticed.
        for (int c = 0; c < kChannelCount; ++c)
            for (int i = 0; i < (c < 7 ? 5 : 3); ++i)
                d.ChannelSeries[c]->AppendPoint(float(c * 10 + i));
        d.ErrorRates->SetItemValue(0, 2.5f);
        d.AnalogValues->SetItemValue(kMinRef, 40); // below the F limit of the analog rules
        // Equal to the three points given to REF, as a load counts one record per REF point and
        // must arrive at the same number.
        d.ModuleRecordCount = 3;
        d.ModuleData = 0; // the module was there: the file says so
        return d;
    }

    test::TempFolder folder{"rvk-testfile"};
    FakeDocumentContext program;
    rvk::framework::MessageBoxScript boxes;
    std::vector<std::unique_ptr<CRVKDoc>> docs;
};

constexpr float kGradeF = 4;

} // namespace

TEST_F(TestFileStoreTest, StoreLoadStoreGivesTheSameBytesOnAnotherBench) {
    CRVKDoc& live = LiveTest();
    // Graded before the store, so that the results in the file are the ones the load will compute
    // again; otherwise the second file could differ from the first.
    live.ComputeGrade();
    ASSERT_EQ(live.ErrorRateResults[23], kGradeF);
    ASSERT_TRUE(live.OnSaveDocument(folder.File("t1.rvk")));
    const std::string first = ReadFile(folder.File("t1.rvk"));
    // The length of 8 is passed explicitly, so that the zero byte after the seven characters is
    // part of the comparison.
    EXPECT_EQ(first.substr(10, 8), std::string("SN-0042\0", 8)); // no drive: the setting

    // Another bench: another analyzer, no module, another module version.
    program.RVKSerialNo = "SN-9999";
    program.modulePresent = false;
    program.moduleVersion = 1.0f;
    // Emptied so that "operator", found again after the load, must have come from the file.
    program.UserValues = {};
    // The opposite mode, so the check after the load proves that opening a CD test switches it.
    MediaMode = kMediaDvd;
    CRVKDoc& loaded = NewDoc();
    ASSERT_TRUE(loaded.OnOpenDocument(folder.File("t1.rvk")));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(MediaMode, kMediaCd);
    EXPECT_EQ(loaded.LoadedFromFile, 1u);
    EXPECT_EQ(loaded.FileAnalyzerId, "SN-0042");
    EXPECT_EQ(loaded.FilePath, folder.File("t1.rvk"));
    EXPECT_EQ(loaded.GetTitle(), "t1");
    EXPECT_EQ(loaded.DiscId, "DEMO_DISC");
    EXPECT_EQ(loaded.TrackTable[0][1].Start, 150u);
    EXPECT_STREQ(loaded.TrackTable[0][1].Isrc, "USRC17607839");
    EXPECT_EQ(loaded.ChannelSeries[kChannelBler]->GetPointCount(), 5u);
    EXPECT_EQ(loaded.ChannelSeries[kChannelBeta]->GetPoint(2), 102.0f);
    EXPECT_EQ(loaded.ChannelSeries[kChannelFe]->GetPointCount(), 0u); // not stored
    EXPECT_EQ(program.UserValues[3], "operator");
    EXPECT_EQ(loaded.ModuleData, 1u);
    // The analog rules apply to the loaded test as to the live one: one record per REF point.
    EXPECT_EQ(loaded.ModuleRecordCount, 3u);
    EXPECT_EQ(loaded.ErrorRateResults[23], kGradeF);
    EXPECT_EQ(loaded.FileModuleVersion, 1.1f);
    // The version in the file goes to the document alone; the bench keeps its own.
    EXPECT_EQ(program.moduleVersion, 1.0f);

    // Stored again, the file is the one it was loaded from: its analyzer, its module data and
    // its module version, whatever this bench has.
    program.modulePresent = true;
    ASSERT_TRUE(loaded.OnSaveDocument(folder.File("t2.rvk")));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files of some 400
    // KB each.
    EXPECT_TRUE(ReadFile(folder.File("t2.rvk")) == first);
}

TEST_F(TestFileStoreTest, ALoadedFlagWithoutModuleDataStaysSo) {
    CRVKDoc& live = LiveTest();
    program.modulePresent = false;
    ASSERT_TRUE(live.OnSaveDocument(folder.File("t1.rvk")));
    CRVKDoc& loaded = NewDoc();
    ASSERT_TRUE(loaded.OnOpenDocument(folder.File("t1.rvk")));
    EXPECT_EQ(loaded.ModuleData, 0u);
    program.modulePresent = true; // this bench has a module; the file's test had none
    ASSERT_TRUE(loaded.OnSaveDocument(folder.File("t2.rvk")));
    // A third document reads the flag back from the second file, so the test need not know where
    // in the file it lies.
    CRVKDoc& again = NewDoc();
    ASSERT_TRUE(again.OnOpenDocument(folder.File("t2.rvk")));
    EXPECT_EQ(again.ModuleData, 0u);
}

TEST_F(TestFileStoreTest, ARefusedFileChangesNothing) {
    ASSERT_TRUE(LiveTest().OnSaveDocument(folder.File("good.rvk")));
    const std::string good = ReadFile(folder.File("good.rvk"));
    CRVKDoc& doc = NewDoc();
    // The document first holds a good test, so that every refusal below has something it could
    // damage.
    ASSERT_TRUE(doc.OnOpenDocument(folder.File("good.rvk")));
    // This value and the DVD mode are set after the good load and differ from what a CD file would
    // bring, so even a refused load that got only part of the way would show.
    program.UserValues[0] = "kept";
    MediaMode = kMediaDvd;
    // The sizes of the parts before the count add up to byte 406160. The "count.rvk" case puts
    // 0x35 0x17 0 0 there, which is 5941 read low byte first.
    const size_t nAt = 256 + 128 + 399960 + 1584 + 4096 + 28 + 2 + 10 + 96;

    // Each case spoils one thing in a good file. The first has the good bytes unchanged, so its
    // name alone gets it refused; "tracks.rvk" sets byte 271 to 100; "short.rvk" loses its last
    // two bytes.
    const struct {
        const char* name;
        std::string bytes;
        const char* box;
    } cases[] = {
        {"upper.RVK", good, "Wrong File Type"},
        {"type.rvk", "\x03" + good.substr(1), "Wrong File Type"},
        {"version.rvk", good.substr(0, 2) + "1" + good.substr(3), "Wrong File Version"},
        {"count.rvk", good.substr(0, nAt) + std::string("\x35\x17\0\0", 4) + good.substr(nAt + 4),
         "File Error"},
        {"tracks.rvk", good.substr(0, 256 + 15) + "\x64" + good.substr(256 + 16), "File Error"},
        {"short.rvk", good.substr(0, good.size() - 2), "Unexpected file format."},
    };
    for (const auto& c : cases) {
        WriteFile(folder.File(c.name), c.bytes);
        // The boxes add up over the cases, so each one is checked against the count before it: one
        // more box, and its text is the last.
        const size_t before = boxes.Count();
        EXPECT_FALSE(doc.OnOpenDocument(folder.File(c.name))) << c.name;
        ASSERT_EQ(boxes.Count(), before + 1) << c.name;
        EXPECT_EQ(boxes.Texts().back(), c.box) << c.name;
        EXPECT_EQ(doc.FilePath, folder.File("good.rvk")) << c.name;
        EXPECT_EQ(doc.DiscId, "DEMO_DISC") << c.name;
        EXPECT_EQ(doc.ChannelSeries[kChannelBler]->GetPointCount(), 5u) << c.name;
        EXPECT_EQ(doc.DiscInfo.LastTrack, 12) << c.name;
        EXPECT_EQ(doc.LoadedFromFile, 1u) << c.name;
        EXPECT_EQ(program.UserValues[0], "kept") << c.name;
        EXPECT_EQ(MediaMode, kMediaDvd) << c.name;
    }
}

TEST_F(TestFileStoreTest, LogsFollowTheFileOnceItIsInPlace) {
    setenv("XDG_DOCUMENTS_DIR", folder.Path().c_str(), 1);
    folder.AddFolder("RVK Data");
    program.Append = 1;
    program.lotus = true;
    CRVKDoc& live = LiveTest();
    // The store refused: no file, no log line.
    ASSERT_FALSE(live.OnSaveDocument(folder.File("missing/t1.rvk")));
    EXPECT_FALSE(std::ifstream(folder.File("RVK Data/CDTests.txt")).good());
    ASSERT_TRUE(live.OnSaveDocument(folder.File("t1.rvk")));
    EXPECT_NE(ReadFile(folder.File("RVK Data/CDTests.txt")).find("DEMO_DISC"), std::string::npos);
    unsetenv("XDG_DOCUMENTS_DIR");
}

namespace {

// A DVD file as the writer makes it: another bench's analyzer, module flag and version, a run
// table of two entries with records, structure bytes past what a document holds.
rvk::files::YrnFile OtherBenchsDvdFile() {
    rvk::files::YrnFile f;
    f.AnalyzerId = "RVK2-7777";
    f.DiscInfo[0] = 1;
    // A one-layer disc whose data area is sectors 0 to 0x1FFFF.
    f.PhysicalFormat[4] = 0x01;
    f.PhysicalFormat[9] = 0x03;  // first sector 0x30000
    // The end of the data area follows from these two: 0x4FFFF - 0x30000 + 1 = 0x20000 sectors,
    // which the load test expects as DataAreaEnd and, with one layer, as Layer0End.
    f.PhysicalFormat[13] = 0x04; // last sector 0x4FFFF
    f.PhysicalFormat[14] = f.PhysicalFormat[15] = 0xFF;
    f.PhysicalFormat[4000] = 0x5A;
    f.CopyProtection[4] = 1;
    f.ManagementData[10] = 0x77;
    f.DiscId = "DVD_DISC";
    f.ErrorRateResults[13] = kGradeF; // what the load grades it again: REF 40 is below F's limit
    // Each error series starts with its own index, so two swapped series change the stored bytes.
    // The groups after it have two, four and three points, so a wrong count also gives a mix-up
    // away.
    for (size_t c = 0; c < rvk::files::kErrorSeries; ++c)
        f.Points[c] = {float(c), 1, 2};
    f.Points[rvk::files::kFe] = f.Points[rvk::files::kTe] = {5, 6};
    f.Points[rvk::files::kJitter] = {7, 8, 9, 10};
    for (size_t c = rvk::files::kRef; c <= rvk::files::kBeta; ++c)
        f.Points[c] = {40, 41, 42};
    f.RunKinds = 7;
    f.ModuleData = 1;
    f.UserValues.emplace()[2] = "shift B";
    // The record bytes are whole multiples of kRunRecordSize: one record in the first entry, two
    // in the second.
    f.RunTable = {{1, 1, std::vector<uint8_t>(rvk::files::kRunRecordSize, 0xAB)},
                  {2, 3, std::vector<uint8_t>(2 * rvk::files::kRunRecordSize, 0xCD)}};
    f.ModuleVersion = 3.5f;
    return f;
}

// A write that gave no bytes becomes an empty string, which the open that follows then refuses.
std::string Bytes(const std::optional<std::vector<uint8_t>>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string();
}

} // namespace

TEST_F(TestFileStoreTest, ADvdFileLoadsInDvdModeAndStoresBackTheSame) {
    const std::string first = Bytes(rvk::files::WriteYrnFile(OtherBenchsDvdFile()));
    // Any extension is read.
    WriteFile(folder.File("other.bin"), first);
    program.modulePresent = false;
    auto dvd = std::make_unique<CDVDDoc>();
    dvd->m_bAutoDelete = false;
    // Unlike a CD load, which takes the title from the file's name, a DVD load leaves the title as
    // it was; this text makes that visible.
    dvd->SetTitle("kept");
    ASSERT_TRUE(dvd->OnOpenDocument(folder.File("other.bin")));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(MediaMode, kMediaDvd);
    EXPECT_EQ(dvd->LoadedFromFile, 1u);
    EXPECT_EQ(dvd->GetTitle(), "kept");
    EXPECT_EQ(dvd->FileAnalyzerId, "RVK2-7777");
    EXPECT_EQ(dvd->DiscId, "DVD_DISC");
    EXPECT_EQ(dvd->RunKinds, 7u);
    EXPECT_EQ(dvd->RunTable.size(), 2u);
    EXPECT_EQ(dvd->DvdCopyright[4], 1);
    EXPECT_EQ(dvd->DataAreaStart, 0u);
    EXPECT_EQ(dvd->DataAreaEnd, 0x20000u);
    EXPECT_EQ(dvd->Layer0End, 0x20000u);
    EXPECT_EQ(dvd->ChannelSeries[kChannelCount - 1]->GetPointCount(), 4u); // JITTER
    EXPECT_EQ(dvd->ChannelSeries[10]->GetPointCount(), 3u);                // BETA of the REF group
    EXPECT_EQ(dvd->ModuleRecordCount, 3u);
    EXPECT_EQ(program.UserValues[2], "shift B");
    EXPECT_EQ(program.moduleVersion, 1.1f);

    // Stored again on this bench (a module, another version), it is the file it was.
    program.modulePresent = true;
    // The bench now has a module and version 1.1, yet the bytes must equal the first file,
    // including the run table and the structure byte at 4000.
    ASSERT_TRUE(dvd->OnSaveDocument(folder.File("again.yrn")));
    EXPECT_TRUE(ReadFile(folder.File("again.yrn")) == first);
    dvd->OnCloseDocument();
}

TEST_F(TestFileStoreTest, ALiveDvdTestStoresThisBenchAndNoRunTable) {
    auto dvd = std::make_unique<CDVDDoc>();
    dvd->m_bAutoDelete = false;
    dvd->DiscId = "LIVE";
    dvd->DvdPhysicalFormat[5] = 0x03;
    for (int i = 0; i < 3; ++i)
        dvd->ChannelSeries[6]->AppendPoint(float(i)); // UNCR counts the error group
    // One point against the three of series 6. The store fills the shorter series up with zeros to
    // that count, so it is read back as 9, 0, 0.
    dvd->ChannelSeries[0]->AppendPoint(9);
    ASSERT_TRUE(dvd->OnSaveDocument(folder.File("live.yrn")));
    const std::string stored = ReadFile(folder.File("live.yrn"));
    // Reads the file with the reader itself, so the stored fields are seen before a document's
    // load could change them.
    const rvk::files::YrnFileRead read =
        rvk::files::ReadYrnFile(std::vector<uint8_t>(stored.begin(), stored.end()));
    // Has to stop the test on a refusal, because the next line dereferences the file.
    ASSERT_EQ(read.Refused, rvk::files::Refusal::None);
    const rvk::files::YrnFile& f = *read.File;
    EXPECT_EQ(f.AnalyzerId, "SN-0042");
    EXPECT_EQ(f.ModuleData, 1u);
    EXPECT_EQ(*f.ModuleVersion, 1.1f);
    EXPECT_EQ(f.PhysicalFormat[5], 0x03);
    EXPECT_EQ(f.Points[0], (std::vector<float>{9, 0, 0}));
    EXPECT_TRUE(f.RunTable.empty());
    EXPECT_EQ((*f.UserValues)[3], "operator");
    dvd->OnCloseDocument();
}

TEST_F(TestFileStoreTest, ARefusedDvdFileChangesNothing) {
    const std::string good = Bytes(rvk::files::WriteYrnFile(OtherBenchsDvdFile()));
    WriteFile(folder.File("good.yrn"), good);
    auto dvd = std::make_unique<CDVDDoc>();
    dvd->m_bAutoDelete = false;
    ASSERT_TRUE(dvd->OnOpenDocument(folder.File("good.yrn")));
    program.UserValues[0] = "kept";
    MediaMode = kMediaCd;
    // Adds up to byte 410251, where the "count.yrn" case writes the same 5941 as in the CD test.
    const size_t nAt = 410158 + 9 + 84;
    // No case has a wrong extension here, since a DVD document reads a file of any name; only the
    // bytes can get it refused.
    const struct {
        const char* name;
        std::string bytes;
        const char* box;
    } cases[] = {
        {"type.yrn", "\x05" + good.substr(1), "Wrong File Type"},
        {"version.yrn", good.substr(0, 2) + "4" + good.substr(3), "Wrong File Version"},
        {"count.yrn", good.substr(0, nAt) + std::string("\x35\x17\0\0", 4) + good.substr(nAt + 4),
         "File Error"},
        {"short.yrn", good.substr(0, good.size() - 2), "Unexpected file format."},
    };
    for (const auto& c : cases) {
        WriteFile(folder.File(c.name), c.bytes);
        const size_t before = boxes.Count();
        EXPECT_FALSE(dvd->OnOpenDocument(folder.File(c.name))) << c.name;
        ASSERT_EQ(boxes.Count(), before + 1) << c.name;
        EXPECT_EQ(boxes.Texts().back(), c.box) << c.name;
        EXPECT_EQ(dvd->FilePath, folder.File("good.yrn")) << c.name;
        EXPECT_EQ(dvd->DiscId, "DVD_DISC") << c.name;
        EXPECT_EQ(dvd->RunTable.size(), 2u) << c.name;
        EXPECT_EQ(program.UserValues[0], "kept") << c.name;
        // The mode was set to CD after the good load, so a refused DVD file that still switched it
        // would be caught.
        EXPECT_EQ(MediaMode, kMediaCd) << c.name;
    }
    dvd->OnCloseDocument();
}
