// The older versions, each threshold of the older-versions table from both sides: a test
// writer lays a small file out as the table says for that version and knows what the reader
// must make of it.
#include "OldFiles.h"
#include "TestFileReader.h"
#include "TestFileWriter.h"

#include <gtest/gtest.h>

using namespace rvk::files;
using namespace rvk::files::test;

namespace {

void ExpectRead(const Written& w, const std::string& what) {
    const TestFileRead read = ReadTestFile(w.bytes);
    ASSERT_EQ(read.Refused, Refusal::None) << what;
    EXPECT_TRUE(read.Notices.empty()) << what;
    const TestFile& f = *read.File;
    const TestFile& e = w.expected;
    EXPECT_EQ(f.DiscInfo, e.DiscInfo) << what;
    EXPECT_TRUE(f.TrackTable == e.TrackTable) << what;
    EXPECT_EQ(f.SessionTable, e.SessionTable) << what;
    EXPECT_EQ(f.Outcomes, e.Outcomes) << what;
    EXPECT_EQ(f.AnalogResults, e.AnalogResults) << what;
    for (size_t c = 0; c < kSeriesCount; ++c)
        EXPECT_EQ(f.Points[c], e.Points[c]) << what << " series " << c;
    EXPECT_EQ(f.TestsRun, e.TestsRun) << what;
    EXPECT_EQ(f.DiscSignature, e.DiscSignature) << what;
    EXPECT_EQ(f.TestStartSector, e.TestStartSector) << what;
    EXPECT_EQ(f.SafeDiscFound, e.SafeDiscFound) << what;
    EXPECT_EQ(f.UserValues, e.UserValues) << what;
    EXPECT_EQ(f.ModuleVersion, e.ModuleVersion) << what;
    EXPECT_TRUE(f == e) << what;
    // Stored again, it is a file of the current version with the same contents.
    const TestFileRead again = ReadTestFile(*WriteTestFile(f));
    ASSERT_EQ(again.Refused, Refusal::None) << what;
    EXPECT_TRUE(*again.File == AsStored(f)) << what;
}

} // namespace

TEST(OlderVersions, EachThresholdFromBothSides) {
    for (const Case& c : kCases)
        ExpectRead(WriteOld(c.type, c.version, c.layout), std::to_string(c.type) + " " + c.version);
}

TEST(OlderVersions, FifteenFoldPointsStopAtTheMostPoints) {
    const Layout l = {S, 1, T2, 7, 0, T5, 1, 1, 1, 0, 1, 1, 0};
    const Written w = WriteOld(5, "v2.3.4", l, 400);
    EXPECT_EQ(w.expected.Points[13].size(), kMaxPoints);
    ExpectRead(w, "400 points fifteen-fold");
}

TEST(OlderVersions, BlockFixUps) {
    struct FixUp {
        const char* what;
        uint8_t type;
        const char* version;
        std::vector<std::pair<size_t, uint8_t>> stored, read;
    };
    // Type 5 to 2.01: disc type 6, file system 3, 7, 64 and the kinds 4 and 5. Type 4 before
    // 2.06 and 3.1: the file system from the old flags, the later winning, the kind from the
    // disc type.
    const FixUp cases[] = {
        {"disc type 6", 5, "v2.0.1", {{0x26, 6}}, {{0x26, 64}}},
        {"disc type 6 after 2.01", 5, "v2.0.2", {{0x26, 6}}, {{0x26, 6}}},
        {"fs 3", 5, "v2.0.1", {{0x46, 3}, {0x44, 0}}, {{0x44, 8}}},
        {"kind 4", 5, "v2.0", {{0x44, 4}}, {{0x44, 8}}},
        {"kind 5", 5, "v2.0", {{0x44, 5}, {0x49, 0}}, {{0x44, 5}, {0x49, 1}}},
        {"fs 7", 5, "v2.0.1", {{0x46, 7}, {0x44, 4}}, {{0x44, 64}}},
        {"fs 64", 5, "v2.0.1", {{0x46, 64}}, {{0x44, 16}}},
        {"no flags", 4, "v2.0.5", {{0x44, 0}, {0x48, 0}, {0x26, 9}}, {{0x44, 9}, {0x46, 2}}},
        {"joliet", 4, "v2.0.5", {{0x44, 1}, {0x48, 0}}, {{0x46, 4}}},
        {"hfs", 4, "v3.0.9", {{0x44, 1}, {0x48, 1}}, {{0x46, 8}}},
        {"after 2.06", 4, "v2.0.6", {{0x44, 1}, {0x46, 0}}, {{0x44, 1}, {0x46, 0}}},
    };
    for (const FixUp& c : cases) {
        const bool five = c.type == 5;
        const Layout l =
            five ? Layout{S, 1, T2, 7, 0, T5, 1, 0, 0, 0, 1, 1, 0}
                 : Layout{O, 1, c.version[1] == '3' ? TO : T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 0};
        Written w = WriteOld(c.type, c.version, l);
        // The block's stored bytes follow the header; the old block keeps the offsets below
        // 0x40 and moves 0x40..0x45 up by four.
        for (const auto& [at, v] : c.stored)
            w.bytes[kHeaderSize + (five || at < 0x40 ? at : at - 4)] = v;
        const TestFileRead read = ReadTestFile(w.bytes);
        ASSERT_EQ(read.Refused, Refusal::None) << c.what;
        for (const auto& [at, v] : c.read)
            EXPECT_EQ(read.File->DiscInfo[at], v) << c.what << " byte " << at;
    }
}

TEST(OlderVersions, ShortSeriesKeepTheirWholeFloatsAndSkipTheRestOfTheGroup) {
    // A file of 2.2 ends after the error series: one cut inside E21 still opens.
    const Layout l = {S, 1, T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 0};
    Written w = WriteOld(4, "v2.2", l);
    w.bytes.resize(w.bytes.size() - 4 * 3 * 4 - 2); // E21's third point cut in half
    const TestFileRead read = ReadTestFile(w.bytes);
    ASSERT_EQ(read.Refused, Refusal::None);
    EXPECT_EQ(read.Notices, std::vector<std::string>{"End of File"});
    EXPECT_EQ(read.File->Points[1], w.expected.Points[1]);
    EXPECT_EQ(read.File->Points[2], (std::vector<float>{200, 201}));
    EXPECT_TRUE(read.File->Points[3].empty());
    // Result floats come short the same way: the whole ones are kept.
    Written results = WriteOld(4, "v2.2", l);
    results.bytes.resize(results.bytes.size() - 7 * 3 * 4 - 4 - 4 * 20 - 1);
    const TestFileRead cut = ReadTestFile(results.bytes);
    EXPECT_EQ(cut.Refused, Refusal::Truncated); // the point count that follows is missing
    EXPECT_EQ(cut.Notices, std::vector<std::string>{"End of File"});
}
