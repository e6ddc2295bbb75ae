// The DVD test file: store and load, the series groups, the run table, the refusals and the
// older layout at each of its thresholds.
#include "SampleYrnFile.h"
#include "YrnFileReader.h"
#include "YrnFileWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

using namespace rvk::files;

namespace {

// The empty vector on failure keeps the helper from dereferencing an empty optional. The failure
// is recorded with EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> Write(const YrnFile& f) {
    auto bytes = WriteYrnFile(f);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? *bytes : std::vector<uint8_t>{};
}

uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Overwrites four bytes in place, lowest first, so the file keeps its length and later offsets
// still hold. 5941 is 0x1735 and becomes 35 17 00 00.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Offsets of the current layout.
constexpr size_t kInfoAt = kHeaderSize;
constexpr size_t kFormatAt = kInfoAt + kDiscInfoSize;
constexpr size_t kTracksAt = kFormatAt + kPhysicalFormatSize + 8 + 12;
constexpr size_t kSessionsAt = kTracksAt + kTrackTableSize;
constexpr size_t kDiscIdAt = kSessionsAt + kSessionTableSize + 2 * kDescriptorSize + 28 + 2;

// Every series and text empty: the counts sit at known places.
YrnFile Minimal() {
    YrnFile f;
    f.UserValues.emplace();
    f.ModuleVersion = 0.0f;
    return f;
}
// From here on the offsets hold for files with empty texts and series: the 1 is the length byte of
// an empty disc id, and with the counts at 0 no points stand between one count and the next.
constexpr size_t kNAt = kDiscIdAt + 1 + 84;
constexpr size_t kFAt = kNAt + 4 + 84;
constexpr size_t kJAt = kFAt + 4;
constexpr size_t kRAt = kJAt + 4;
// The sum comes out at 410370. The run table's 2-byte entry count and the 4-byte module version
// follow, which makes the 410376 bytes expected of the minimal file.
constexpr size_t kRunTableAt = kRAt + 4 + 1 + 16 + 10;

} // namespace

TEST(YrnFile, StoreLoadStoreGivesTheSameBytes) {
    const YrnFile sample = test::SampleYrnFile();
    const std::vector<uint8_t> bytes = Write(sample);
    const YrnFileRead read = ReadYrnFile(bytes);
    ASSERT_EQ(read.Refused, Refusal::None);
    EXPECT_TRUE(read.Notices.empty());
    EXPECT_EQ(read.Version, 24300);
    // The comparison is with AsStored(sample), since storing can change a value: series are cut or
    // padded to the count of their group.
    EXPECT_TRUE(*read.File == AsStored(sample));
    EXPECT_EQ(read.File->RunTable, sample.RunTable);
    EXPECT_EQ(Write(*read.File), bytes);
    // The REF group's BETA replaces the BETA/JITTER group's, which is written at JITTER's count.
    EXPECT_EQ(read.File->Points[kBeta], sample.Points[kBeta]);
    EXPECT_EQ(read.File->Points[kJitter].size(), 2u);
}

TEST(YrnFile, TheMinimalFileHasTheDocumentedSize) {
    const std::vector<uint8_t> bytes = Write(Minimal());
    EXPECT_EQ(kDiscIdAt, 410158u);
    ASSERT_EQ(bytes.size(), 410376u);
    for (const size_t at : {kNAt, kFAt, kJAt, kRAt})
        EXPECT_EQ(GetU32(bytes, at), 0u) << at;
    EXPECT_EQ(bytes[kRunTableAt] | bytes[kRunTableAt + 1] << 8, 0);
    const YrnFileRead read = ReadYrnFile(bytes);
    ASSERT_EQ(read.Refused, Refusal::None);
    EXPECT_TRUE(read.File->RunTable.empty());
}

TEST(YrnFile, EachGroupIsWrittenAtItsCountingSeries) {
    YrnFile f = Minimal();
    // Only PIE and UNCR hold points: the others of the group are zeros at UNCR's count.
    f.Points[1] = {1, 2, 3, 4};
    // UNCR's two points set the group's count, so the four values of Points[1] are stored as {1,
    // 2} and the last two are lost.
    f.Points[kUncr] = {7, 8};
    // FE counts for TE in the same way: one FE point gives TE one zero.
    f.Points[kFe] = {5};
    f.Points[kJitter] = {9, 9, 9};
    f.Points[kBeta] = {4};
    const std::vector<uint8_t> bytes = Write(f);
    EXPECT_EQ(GetU32(bytes, kNAt), 2u);
    const YrnFile read = *ReadYrnFile(bytes).File;
    EXPECT_EQ(read.Points[0], (std::vector<float>{0, 0}));
    EXPECT_EQ(read.Points[1], (std::vector<float>{1, 2}));
    EXPECT_EQ(read.Points[kUncr], (std::vector<float>{7, 8}));
    EXPECT_EQ(read.Points[kTe], (std::vector<float>{0}));
    // No REF group: BETA is the BETA/JITTER group's, padded to JITTER's count.
    EXPECT_EQ(read.Points[kBeta], (std::vector<float>{4, 0, 0}));
    EXPECT_TRUE(read.Points[kRef].empty());
}

TEST(YrnFile, TheRunTableIsReadCountsFirstThenRecords) {
    YrnFile f = Minimal();
    // An entry is its count, a second word and the record bytes. {2, 0, {}} has count 2 and yet no
    // record bytes, while the entries with a nonzero second word carry one record for their count
    // of 1.
    f.RunTable = {{1, 1, std::vector<uint8_t>(kRunRecordSize, 0xAA)},
                  {2, 0, {}},
                  {1, 2, std::vector<uint8_t>(kRunRecordSize, 0xBB)}};
    const std::vector<uint8_t> bytes = Write(f);
    const size_t at = kRunTableAt;
    EXPECT_EQ(bytes[at], 3);
    // Behind the 2-byte number of entries a pair takes 8 bytes, so the second pair begins at at +
    // 10 and the records at at + 2 + 3 * 8 = at + 26.
    EXPECT_EQ(GetU32(bytes, at + 2 + 8), 2u); // the second entry's count
    EXPECT_EQ(bytes[at + 2 + 24], 0xAA);      // the records after all the pairs
    EXPECT_EQ(bytes[at + 2 + 24 + kRunRecordSize], 0xBB);
    EXPECT_EQ(bytes.size(), 410376u + 24 + 2 * kRunRecordSize);
    EXPECT_EQ(ReadYrnFile(bytes).File->RunTable, f.RunTable);
}

TEST(YrnFile, RefusalsSayWhyAndGiveNoValue) {
    YrnFile withTable = Minimal();
    withTable.RunTable = {{1, 1, std::vector<uint8_t>(kRunRecordSize, 1)}};
    const std::vector<uint8_t> good = Write(Minimal()), table = Write(withTable);
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // A case edits one detail of a valid file and names the refusal expected. Counts out of range
    // give FileError, while data that ends before the announced length gives Truncated. The two
    // record cases raise the count of the one stored entry to 2 and to 0xFFFFFFFF; with the
    // latter, a size worked out in 32 bits would wrap.
    const struct {
        const char* what;
        const std::vector<uint8_t>& base;
        Edit edit;
        Refusal refusal;
    } cases[] = {
        {"type 5", good, [](auto& b) { b[0] = 5; }, Refusal::WrongFileType},
        {"type 3", good, [](auto& b) { b[0] = 3; }, Refusal::WrongFileType},
        {"major 4", good, [](auto& b) { b[2] = '4'; }, Refusal::WrongFileVersion},
        {"major 0xB2", good, [](auto& b) { b[2] = 0xB2; }, Refusal::WrongFileVersion},
        {"major '/'", good, [](auto& b) { b[2] = '/'; }, Refusal::WrongFileVersion},
        {"N 5941", good, [](auto& b) { PutU32(b, kNAt, 5941); }, Refusal::FileError},
        {"F 5941", good, [](auto& b) { PutU32(b, kFAt, 5941); }, Refusal::FileError},
        {"J 5941", good, [](auto& b) { PutU32(b, kJAt, 5941); }, Refusal::FileError},
        {"R 5941", good, [](auto& b) { PutU32(b, kRAt, 5941); }, Refusal::FileError},
        {"R huge", good, [](auto& b) { PutU32(b, kRAt, 0xFFFFFFFF); }, Refusal::FileError},
        {"sessions 100", good, [](auto& b) { b[kInfoAt + 0x18] = 100; }, Refusal::FileError},
        {"run entries past the end", good,
         [](auto& b) { b[kRunTableAt] = b[kRunTableAt + 1] = 0xFF; }, Refusal::Truncated},
        {"records past the end", table, [](auto& b) { PutU32(b, kRunTableAt + 2, 2); },
         Refusal::Truncated},
        {"records of 4 G", table, [](auto& b) { PutU32(b, kRunTableAt + 2, 0xFFFFFFFF); },
         Refusal::Truncated},
        {"cut in the header", good, [](auto& b) { b.resize(255); }, Refusal::Truncated},
        {"cut in the physical format", good, [](auto& b) { b.resize(kFormatAt + 4000); },
         Refusal::Truncated},
        {"cut in the tracks", good, [](auto& b) { b.resize(kTracksAt + 1000); },
         Refusal::Truncated},
        {"cut in the descriptors", good, [](auto& b) { b.resize(kSessionsAt + 3000); },
         Refusal::Truncated},
        {"cut at the disc id", good, [](auto& b) { b.resize(kDiscIdAt); }, Refusal::Truncated},
        {"cut at F", good, [](auto& b) { b.resize(kFAt + 2); }, Refusal::Truncated},
        {"cut in the user values", good, [](auto& b) { b.resize(kRunTableAt - 3); },
         Refusal::Truncated},
        {"cut in the run table", good, [](auto& b) { b.resize(kRunTableAt + 1); },
         Refusal::Truncated},
        {"no module version", good, [](auto& b) { b.resize(b.size() - 1); }, Refusal::Truncated},
    };
    for (const auto& c : cases) {
        // The edit works on a copy, because later cases start from the same base.
        std::vector<uint8_t> bytes = c.base;
        c.edit(bytes);
        const YrnFileRead read = ReadYrnFile(bytes);
        EXPECT_EQ(read.Refused, c.refusal) << c.what;
        EXPECT_FALSE(read.File.has_value()) << c.what;
    }
    // Every major digit from '0' to '3' is read.
    for (const char major : {'0', '1', '2', '3'}) {
        std::vector<uint8_t> bytes = good;
        bytes[2] = uint8_t(major);
        // With '2' the bytes stay as stored. The other digits claim another version for bytes in
        // the current layout, so the read may be refused for another cause, and WrongFileVersion
        // is the one result ruled out.
        EXPECT_NE(ReadYrnFile(bytes).Refused, Refusal::WrongFileVersion) << major;
    }
}

TEST(YrnFile, ACutSeriesSaysEndOfFileAndTheOpenFails) {
    YrnFile f = Minimal();
    // Three points make a series 12 bytes long, so the cut below leaves five full series and 6
    // bytes of the sixth: one float and half of the next.
    f.Points[kUncr] = {1, 2, 3};
    std::vector<uint8_t> bytes = Write(f);
    // Cut inside the POF series.
    bytes.resize(kNAt + 4 + 5 * 12 + 6);
    const YrnFileRead read = ReadYrnFile(bytes);
    // The series group and then the analog results came short; the words after them are not
    // there at all.
    EXPECT_EQ(read.Notices, (std::vector<std::string>{"End of File", "End of File"}));
    // A short series is reported as a notice and reading goes on; the missing fixed words after it
    // refuse the file.
    EXPECT_EQ(read.Refused, Refusal::Truncated);
}

namespace {

// A file of the older layout, with the value the reader must make of it.
struct OldFile {
    std::vector<uint8_t> bytes;
    YrnFile expected;
};

// Builds the bytes and the expected value side by side, in the order of the older layout; a field
// written out of turn would shift everything after it. The version must look like "v2.36", as its
// digits are picked by position.
OldFile WriteOldYrn(const char* version, std::initializer_list<float> uncr) {
    OldFile o;
    auto& out = o.bytes;
    YrnFile& e = o.expected;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    const auto text = [&](const std::string& t) {
        out.push_back(uint8_t(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    };
    out.resize(kHeaderSize);
    out[0] = 4;
    // The letter lands in byte 1 and the major digit in byte 2, the byte the refusal cases change.
    std::memcpy(&out[1], version, std::strlen(version));
    std::memcpy(&out[10], "OLD DVD", 7);
    e.AnalyzerId = "OLD DVD";
    // Major times 10000 plus minor times 100: "v2.36" gives 2 * 10000 + 36 * 100 = 23600. atoi
    // stops at the dot, so the first call yields the major number alone.
    const int32_t v = [&] {
        // "v2.36" is 2.36; the reader's own parse is tested with the CD file.
        return std::atoi(version + 1) * 10000 + std::atoi(version + 3) * 100;
    }();
    // The 76-byte block: sessions (0x18) 2, the copied count at 0x4A when older than 2.37.
    std::vector<uint8_t> block(76);
    block[0x18] = 2;
    block[0x26] = 6; // a disc type the oldest files numbered differently
    out.insert(out.end(), block.begin(), block.end());
    e.DiscInfo[0x18] = 2;
    // Up to and including 2.01 the stored 6 is expected back as 64; from 2.02 on it stays 6.
    e.DiscInfo[0x26] = v <= 20100 ? 64 : 6;
    if (v < 23700) e.DiscInfo[0x4A] = 2;
    for (size_t i = 0; i < kPhysicalFormatSize + 8 + 12; ++i)
        out.push_back(uint8_t(i % 7));
    // The pattern runs on across the three blocks, so the expected bytes of the later two start
    // from the index where the block before ended. A split at a wrong place shows up as a shifted
    // pattern.
    for (size_t i = 0; i < kPhysicalFormatSize; ++i)
        e.PhysicalFormat[i] = uint8_t(i % 7);
    for (size_t i = 0; i < 8; ++i)
        e.CopyProtection[i] = uint8_t((kPhysicalFormatSize + i) % 7);
    for (size_t i = 0; i < 12; ++i)
        e.ManagementData[i] = uint8_t((kPhysicalFormatSize + 8 + i) % 7);
    out.insert(out.end(), 2 * kDescriptorSize, 0x33);
    e.PrimaryDescriptor.fill(0x33);
    e.SupplementaryDescriptor.fill(0x33);
    // The value of the assignment is what gets written, so the file and the expected value cannot
    // drift apart.
    for (uint32_t k = 0; k < 5; ++k)
        u32(e.Outcomes[k] = 10 + k);
    out.push_back(e.IsoLevel1 = 1);
    out.push_back(e.IsoCompliant = 1);
    text(e.DiscId = "OLD");
    for (size_t k = 0; k < kDvdErrorRateItems; ++k)
        u32(std::bit_cast<uint32_t>(e.ErrorRateResults[k] = float(k)));
    u32(uint32_t(uncr.size()));
    const std::vector<float> stored = uncr;
    // One count serves all these series, and series c holds the given values plus c, which tells
    // the series apart.
    for (size_t c = 0; c < kErrorSeries; ++c) {
        for (const float x : stored)
            u32(std::bit_cast<uint32_t>(x + float(c)));
        auto& points = e.Points[c];
        // Up to 1.05 the step is 2. Values 1, 5, 2, 2, 9 give max(1, 5) = 5, max(2, 2) = 2 and
        // then 9, which has no partner; series 3 therefore expects 8, 5, 12.
        for (size_t i = 0; i < stored.size(); i += v <= 10500 ? 2 : 1)
            points.push_back(v <= 10500 && i + 1 < stored.size()
                                 ? std::max(stored[i], stored[i + 1]) + float(c)
                                 : stored[i] + float(c));
    }
    text(e.DiscSignature = "SIG");
    u32(e.TestStartSector = 256);
    u32(e.RunKinds = 3);
    // These two words exist from 2.20 and 2.22 on. For older versions the file ends before them,
    // and the expected members keep their defaults.
    if (v >= 22000) u32(e.ModuleData = 1);
    if (v >= 22200) u32(e.SafeDiscFound = 1);
    return o;
}

} // namespace

TEST(YrnFile, OlderLayoutAtEachThresholdFromBothSides) {
    // Neighbours in pairs around a threshold. The last two stand on either side of 2.43, the
    // version the writer stores, and both are expected in the older layout.
    const char* versions[] = {"v1.05", "v1.06", "v2.01", "v2.02", "v2.19", "v2.20",
                              "v2.21", "v2.22", "v2.36", "v2.37", "v2.42", "v2.44"};
    for (const char* version : versions) {
        const OldFile o = WriteOldYrn(version, {1, 5, 2, 2, 9});
        const YrnFileRead read = ReadYrnFile(o.bytes);
        ASSERT_EQ(read.Refused, Refusal::None) << version;
        EXPECT_TRUE(read.Notices.empty()) << version;
        const YrnFile& f = *read.File;
        EXPECT_EQ(f.DiscInfo, o.expected.DiscInfo) << version;
        // Runs over all series, so those the older layout does not hold are checked to be empty
        // too.
        for (size_t c = 0; c < kSeriesCount; ++c)
            EXPECT_EQ(f.Points[c], o.expected.Points[c]) << version << " series " << c;
        EXPECT_EQ(f.ModuleData, o.expected.ModuleData) << version;
        EXPECT_EQ(f.SafeDiscFound, o.expected.SafeDiscFound) << version;
        EXPECT_FALSE(f.UserValues.has_value()) << version;
        EXPECT_FALSE(f.ModuleVersion.has_value()) << version;
        EXPECT_TRUE(f == o.expected) << version;
        // Stored again it is a file of the current version with the same contents.
        const YrnFileRead again = ReadYrnFile(Write(f));
        ASSERT_EQ(again.Refused, Refusal::None) << version;
        EXPECT_TRUE(*again.File == AsStored(f)) << version;
    }
    // Before 1.06 pairs become their larger value and an odd last value stands alone.
    EXPECT_EQ(WriteOldYrn("v1.05", {1, 5, 2, 2, 9}).expected.Points[0],
              (std::vector<float>{5, 2, 9}));
}
