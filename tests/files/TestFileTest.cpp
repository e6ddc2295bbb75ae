// The current version: store and load, the text forms, the refusals and the bounds.
#include "FileVersion.h"
#include "SampleFile.h"
#include "TestFileReader.h"
#include "TestFileWriter.h"
#include "Windows1252.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

using namespace rvk::files;

namespace {

std::vector<uint8_t> Write(const TestFile& f) {
    auto bytes = WriteTestFile(f);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// A view into s, not a copy, so a temporary string serves only the call it is passed to. The
// explicit size keeps NUL bytes.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Offsets of the current layout's sections.
constexpr size_t kInfoAt = kHeaderSize;
constexpr size_t kTracksAt = kInfoAt + kDiscInfoSize;
constexpr size_t kSessionsAt = kTracksAt + kTrackTableSize;
constexpr size_t kOutcomesAt = kSessionsAt + kSessionTableSize + 2 * kDescriptorSize;
// 28 bytes are the seven outcome words, 2 the single bytes IsoLevel1 and IsoCompliant.
constexpr size_t kDiscIdAt = kOutcomesAt + 28 + 2;

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The empty sample: the point count N follows the disc id (one byte long) and the results.
TestFile EmptySample() {
    TestFile f = test::SampleFile();
    f.DiscId = "x";
    for (auto& p : f.Points)
        p.clear();
    return f;
}
// 2 is the length byte and the 'x', 96 the error-rate floats. The second count M comes after N's
// own 4 bytes and 84 bytes of analog floats, as no points lie between.
constexpr size_t kEmptyNAt = kDiscIdAt + 2 + 96;
constexpr size_t kEmptyMAt = kEmptyNAt + 4 + 84;

} // namespace

TEST(TestFile, StoreLoadStoreGivesTheSameBytes) {
    for (const TestFile& f : {test::SampleFile(), EmptySample(), TestFile{}}) {
        const std::vector<uint8_t> first = Write(f);
        const TestFileRead read = ReadTestFile(first);
        ASSERT_EQ(read.Refused, Refusal::None);
        EXPECT_TRUE(read.Notices.empty());
        EXPECT_EQ(read.Type, 4);
        EXPECT_EQ(read.Version, Ver("2.43"));
        // Compared with AsStored(f), since storing can pad or cut series; the full sample's series
        // already agree within their groups, so it must come back unchanged below.
        EXPECT_TRUE(*read.File == AsStored(f));
        EXPECT_EQ(Write(*read.File), first);
    }
    EXPECT_TRUE(*ReadTestFile(Write(test::SampleFile())).File == test::SampleFile());
}

TEST(TestFile, NoSeriesStoresTheCountsZeroAndNoPoints) {
    const std::vector<uint8_t> bytes = Write(EmptySample());
    EXPECT_EQ(bytes[kEmptyNAt], 0);
    EXPECT_EQ(bytes[kEmptyMAt], 0);
    // The signature takes 258 bytes, a 3-byte prefix and 255 characters, written here as 2 + 256.
    // The two long user values have prefixes of 3 and 7 bytes, and the other eight take 1 + 7
    // bytes each, such as "value 2".
    const size_t texts = 2 + 256 + (3 + 65533) + (7 + 65534) + 8 * 8;
    EXPECT_EQ(bytes.size(), kDiscIdAt + 2 + 96 + 4 + 84 + 4 + 8 + texts + 8 + 4);
}

TEST(TestFile, StoredSeriesFollowTheirGroupsFirstCount) {
    TestFile f;
    // kBler sets the count of the error group and kRef that of the second: three points and one.
    // Hence series 6, left empty, comes back as three zeros and kBeta loses its 12.
    f.Points[kBler] = {1, 2, 3};
    f.Points[1] = {4};             // E11 short: padded with zeros
    f.Points[2] = {5, 6, 7, 8, 9}; // E21 long: cut
    f.Points[kRef] = {10};
    f.Points[kBeta] = {11, 12};
    f.Points[kFe] = {13}; // not stored
    const TestFile read = *ReadTestFile(Write(f)).File;
    EXPECT_EQ(read.Points[1], (std::vector<float>{4, 0, 0}));
    EXPECT_EQ(read.Points[2], (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(read.Points[6], (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(read.Points[kBeta], (std::vector<float>{11}));
    EXPECT_TRUE(read.Points[kFe].empty());
    // A count above kMaxPoints is cut by the writer, not refused, so the file can still be read.
    f.Points[kBler].assign(kMaxPoints + 10, 1.0f);
    EXPECT_EQ(ReadTestFile(Write(f)).File->Points[6].size(), kMaxPoints);
}

TEST(TestFile, TextsAreWindows1252ByTheWhatwgTable) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const std::string decoded = DecodeWindows1252(Bytes(all));
    EXPECT_EQ(EncodeWindows1252(decoded), all);
    // 0x81 has no printable character in the table and maps to the control code U+0081, which lets
    // all 256 bytes survive the round trip above.
    EXPECT_EQ(DecodeWindows1252(Bytes("\x80\x81\x9f\xe9")), "\u20ac\u0081\u0178\u00e9");
    // A character without a byte becomes one '?', but in broken UTF-8 each bad byte gets its own,
    // so the five bytes of the overlong form and the surrogate give five. An inner NUL is kept.
    const struct {
        std::string utf8, bytes;
    } cases[] = {
        {"caf\u00e9 \u20ac", "caf\xe9 \x80"},
        {"\u03a9 \u0080", "? ?"},          // outside the table, and U+0080 that 0x80 is not
        {"\xc3(\xe2\x82", "?(??"},         // broken UTF-8
        {"\xc0\xaf\xed\xa0\x80", "?????"}, // an overlong form and a surrogate
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(TestFile, TextLengthPrefixesChangeFormAtTheirBounds) {
    // 0xFF announces a two-byte length, so 254 is the most that one byte holds. 65534 would put FE
    // FF after that mark, which is how wide texts begin, so it takes the four-byte length after FF
    // FF FF.
    const struct {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        AppendText(out, std::string(c.length, 'x'));
        ASSERT_EQ(out.size(), c.prefix.size() + c.length);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.prefix.size()), c.prefix);
        TestFile f;
        f.DiscId = std::string(c.length, 'x');
        EXPECT_EQ(ReadTestFile(Write(f)).File->DiscId, f.DiscId);
    }
}

TEST(TestFile, WideTextsAreReadAsSingleByteText) {
    TestFile f;
    f.DiscId = "ab";
    std::vector<uint8_t> bytes = Write(f);
    // "ab" becomes the wide form of "é€" and a lone surrogate.
    const std::vector<uint8_t> wide = {0xFF, 0xFE, 0xFF, 3, 0xE9, 0x00, 0xAC, 0x20, 0x00, 0xD8};
    bytes.erase(bytes.begin() + kDiscIdAt, bytes.begin() + kDiscIdAt + 3);
    bytes.insert(bytes.begin() + kDiscIdAt, wide.begin(), wide.end());
    const TestFileRead read = ReadTestFile(bytes);
    ASSERT_EQ(read.Refused, Refusal::None);
    EXPECT_EQ(read.File->DiscId, "\u00e9\u20ac\ufffd");
    EXPECT_EQ(EncodeWindows1252(read.File->DiscId), "\xe9\x80?");
}

TEST(TestFile, HeaderIdEndsAtItsNulOrItsBound) {
    TestFile f;
    f.AnalyzerId = std::string(300, 'A');
    std::vector<uint8_t> bytes = Write(f);
    // The id field spans bytes 10 to 255 and its last byte is kept for the NUL, so 245 of the 300
    // characters fit.
    EXPECT_EQ(bytes[10 + 244], 'A');
    EXPECT_EQ(bytes[10 + 245], 0);
    // With no NUL in the field the reader stops at 245 characters and leaves out byte 255; the NUL
    // put at 20 then ends the id after ten.
    std::fill(bytes.begin() + 10, bytes.begin() + 256, 'B');
    EXPECT_EQ(ReadTestFile(bytes).File->AnalyzerId, std::string(245, 'B'));
    bytes[20] = 0;
    EXPECT_EQ(ReadTestFile(bytes).File->AnalyzerId, std::string(10, 'B'));
}

TEST(TestFile, VersionNumbersAreExact) {
    // Dots after the first are skipped, so "2.4.3" equals 2.43. The six-character texts lose their
    // last digit: "12.3.4" gives 12.3 and ".12345" gives 0.1234. A text that does not start with a
    // number gives 0.
    const struct {
        const char* text;
        int32_t version;
    } cases[] = {
        {"2.4.3", Ver("2.43")},
        {"2.43", Ver("2.43")},
        {"2.2", Ver("2.2")},
        {"2.2.0", Ver("2.2")},
        {"3.1.7", Ver("3.17")},
        {"2.4.", Ver("2.4")},
        {"2.345", Ver("2.345")},
        {"12.3.4", Ver("12.3")},
        {" 2.5", Ver("2.5")},
        {"-1.0", -Ver("1.0")},
        {"", 0},
        {"x2.4", 0},
        {".12345", Ver("0.1234")},
    };
    for (const auto& c : cases) {
        uint8_t bytes[6] = {};
        std::memcpy(bytes, c.text, strnlen(c.text, 6));
        EXPECT_EQ(ParseFileVersion(bytes), c.version) << c.text;
    }
}

TEST(TestFile, RefusalsChangeNothingAndSayWhy) {
    // Each case edits a fresh copy of this file; with no series in it, the offsets of both counts
    // are known.
    const std::vector<uint8_t> good = Write(EmptySample());
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    const struct {
        const char* what;
        Edit edit;
        Refusal refusal;
    } cases[] = {
        {"type 3", [](auto& b) { b[0] = 3; }, Refusal::WrongFileType},
        {"type 6", [](auto& b) { b[0] = 6; }, Refusal::WrongFileType},
        {"major 1", [](auto& b) { b[2] = '1'; }, Refusal::WrongFileVersion},
        {"major 4", [](auto& b) { b[2] = '4'; }, Refusal::WrongFileVersion},
        {"major 0x80", [](auto& b) { b[2] = 0x80; }, Refusal::WrongFileVersion},
        {"N 5941", [](auto& b) { PutU32(b, kEmptyNAt, 5941); }, Refusal::FileError},
        {"M 5941", [](auto& b) { PutU32(b, kEmptyMAt, 5941); }, Refusal::FileError},
        {"N huge", [](auto& b) { PutU32(b, kEmptyNAt, 0xFFFFFFFF); }, Refusal::FileError},
        {"first track 100", [](auto& b) { b[kInfoAt + 0x0F] = 100; }, Refusal::FileError},
        {"last track 100", [](auto& b) { b[kInfoAt + 0x10] = 100; }, Refusal::FileError},
        {"track count 100", [](auto& b) { b[kInfoAt + 0x11] = 100; }, Refusal::FileError},
        {"sessions 100", [](auto& b) { b[kInfoAt + 0x18] = 100; }, Refusal::FileError},
        {"session count 255", [](auto& b) { b[kInfoAt + 0x4A] = 255; }, Refusal::FileError},
        {"session 98 last track 100", [](auto& b) { b[kSessionsAt + 98 * 16 + 13] = 100; },
         Refusal::FileError},
        {"no header", [](auto& b) { b.resize(255); }, Refusal::Truncated},
        {"cut in the tracks", [](auto& b) { b.resize(kTracksAt + 1000); }, Refusal::Truncated},
        {"text past the end",
         [](auto& b) {
             // 254 bytes are announced but only 199 follow the length byte.
             b.resize(kDiscIdAt + 200);
             b[kDiscIdAt] = 0xFE;
         },
         Refusal::Truncated},
        {"text of 4 GiB",
         [](auto& b) {
             // The length reads as 0xFFFFFFF0; the expected outcome is a plain Truncated, so the
             // bounds check must not wrap around.
             const uint8_t prefix[] = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF};
             b.insert(b.begin() + kDiscIdAt, std::begin(prefix), std::end(prefix));
         },
         Refusal::Truncated},
        {"no module version", [](auto& b) { b.resize(b.size() - 1); }, Refusal::Truncated},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        const TestFileRead read = ReadTestFile(bytes);
        EXPECT_EQ(read.Refused, c.refusal) << c.what;
        EXPECT_FALSE(read.File.has_value()) << c.what;
    }
    EXPECT_STREQ(RefusalText(Refusal::FileError), "File Error");
    EXPECT_STREQ(RefusalText(Refusal::WrongFileType), "Wrong File Type");
    EXPECT_STREQ(RefusalText(Refusal::WrongFileVersion), "Wrong File Version");
    // The accepted side of the bounds: 99 passes as first track, last track and track count, where
    // 100 is refused above.
    const std::vector<uint8_t> limits = [&] {
        std::vector<uint8_t> b = good;
        b[kInfoAt + 0x0F] = b[kInfoAt + 0x10] = b[kInfoAt + 0x11] = 99;
        b[kSessionsAt + 98 * 16 + 14] = 99;
        return b;
    }();
    EXPECT_EQ(ReadTestFile(limits).Refused, Refusal::None);
}
