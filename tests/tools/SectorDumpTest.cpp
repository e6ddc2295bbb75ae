// The sector viewers' plain parts: dump lines, the block field's numbers, and image blocks read
// at offsets past 32 bits from a sparse file, with short and missing blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "ImageSectorFile.h"
#include "SectorDump.h"
#include "TempFolder.h"

namespace {

using rvk::tools::DumpLine;
using rvk::tools::DumpLines;
using rvk::tools::ParseBlockField;

TEST(SectorDump, LinesShowOffsetsBytesAndOnlyLettersAndDigits) {
    std::vector<uint8_t> sector(2352, 0);
    // The letters and digits are the outer ones of their ranges, and '@', '[', '`' and '{' are the
    // codes just beside A, Z, a and z, so a range check that is off by one shows up in the text
    // column.
    const uint8_t first[16] = {'A',  'z',  '0', '9', ' ', '.', 0x80, 0xFF,
                               0x00, 0x1F, 'Q', '!', '@', '[', '`',  '{'};
    std::copy(std::begin(first), std::end(first), sector.begin());
    sector[2351] = 'k';
    const auto lines = DumpLines(sector);
    ASSERT_EQ(lines.size(), 147u);
    EXPECT_EQ(lines[0], "000000: 41 7A 30 39 20 2E 80 FF 00 1F 51 21 40 5B 60 7B Az09......Q.....");
    EXPECT_EQ(lines[1], "000010: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................");
    EXPECT_EQ(lines[146],
              "000920: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 6B ...............k");
    EXPECT_EQ(DumpLine(sector, 146), lines[146]);
    EXPECT_EQ(DumpLines(std::vector<uint8_t>(2048, 0)).size(), 128u);
}

// Leading zeros stay decimal: "0000016" is 16, not octal 14. Eight digits are refused although
// 12345678 would fit in 32 bits, and a sign, exponent, hex prefix or inner space refuses the whole
// text instead of ending the number there.
TEST(SectorDump, BlockFieldTakesOneToSevenDigits) {
    const struct {
        const char* text;
        std::optional<uint32_t> block;
    } cases[] = {{"0", 0u},   {"16", 16u}, {"0000016", 16u}, {"9999999", 9999999u},
                 {"-1", {}},  {"abc", {}}, {"12345678", {}}, {"", {}},
                 {"1e3", {}}, {"+5", {}},  {"0x10", {}},     {"12 3", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseBlockField(c.text), c.block) << c.text;
    EXPECT_EQ(rvk::tools::BlockFieldText(16), "0000016");
    EXPECT_EQ(rvk::tools::BlockFieldText(9999999), "9999999");
}

TEST(ImageSectorFile, BlocksPastFourGigabytesOfASparseFile) {
    rvk::test::TempFolder folder("rvk-sparse");
    const std::string path = folder.File("sparse.bin");
    const uint64_t blocks[] = {1826092, 9999999}; // the first one starts past 2^32 bytes
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        for (uint64_t b : blocks) {
            // The fill is 67 for the first block and 159 for the second, and the 0xA5 in front
            // marks where a block begins, so bytes taken from another block, a hole or a shifted
            // offset would not match.
            std::vector<uint8_t> bytes(2352, uint8_t(b % 251));
            bytes[0] = 0xA5;
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(b * 2352)), 2352);
        }
        // A last block cut short.
        ASSERT_EQ(::pwrite(fd, "xyz", 3, off_t(10000000ull * 2352)), 3);
        ::close(fd);
    }
    rvk::tools::ImageSectorFile file;
    ASSERT_TRUE(file.Open(path));
    std::vector<uint8_t> into(2352);
    for (uint64_t b : blocks) {
        ASSERT_EQ(file.ReadBlock(b, into), 2352u) << b;
        EXPECT_EQ(into[0], 0xA5);
        EXPECT_EQ(into[2351], uint8_t(b % 251));
    }
    EXPECT_EQ(file.ReadBlock(10000000, into), 3u);
    EXPECT_EQ(file.ReadBlock(10000001, into), 0u);
    // Times 2352 this block number wraps in 64 bits to 2352 below 2^64, yet it has to read as any
    // block past the end does: 0 bytes.
    EXPECT_EQ(file.ReadBlock(UINT64_MAX / 2, into), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadBlock(0, into), 0u);
    EXPECT_FALSE(file.Open(folder.File("missing.bin")));
    EXPECT_FALSE(file.Open(folder.Path()));
}

} // namespace
