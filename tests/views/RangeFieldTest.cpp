/*
 * Checks how the text of a range field becomes a sector number, how a sector number becomes text
 * again, and when the fields use minutes, seconds and frames. A table of parse cases drives one
 * parameterized test for both notations. The other tests use fixed values, and one sends sectors
 * out as text and back, so that writer and reader cannot drift apart.
 */
#include "RangeField.h"

#include <gtest/gtest.h>

#include "DiscCodes.h"

using namespace rvk::views;

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    bool msf;
    // Empty when the text must be refused. MSF counts (minutes * 60 + seconds) * 75 + frames with
    // no offset, so 70:00:00 is 4200 * 75 = 315000.
    std::optional<uint32_t> value;
};

// GoogleTest finds this overload through the namespace of its argument; without it a failing case
// would show the struct as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"' << (c.msf ? " as MSF" : " as sectors");
}

class RangeFieldParse : public testing::TestWithParam<ParseCase> {};

TEST_P(RangeFieldParse, ReadsOnlyWellFormedText) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseRangeField(c.text, c.msf), c.value) << c.text;
}

// A refused text (none) leaves the stored start or stop as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeFieldParse,
    testing::Values(ParseCase{"TwoSeconds", "00:02:00", true, 150},
                    ParseCase{"FourSeconds", "00:04:00", true, 300},
                    ParseCase{"LastFrame", "99:59:74", true, (99u * 60 + 59) * 75 + 74},
                    ParseCase{"SeventyMinutes", "70:00:00", true, 315000},
                    ParseCase{"OneMinuteDigit", "1:02:00", true, std::nullopt},
                    ParseCase{"Frame75", "99:59:75", true, std::nullopt},
                    ParseCase{"Second60", "00:60:00", true, std::nullopt},
                    ParseCase{"NegativeMinutes", "-1:00:00", true, std::nullopt},
                    ParseCase{"SignedSeconds", "00:-1:00", true, std::nullopt},
                    ParseCase{"SpaceInMinutes", " 1:00:00", true, std::nullopt},
                    ParseCase{"TrailingText", "00:02:00x", true, std::nullopt},
                    ParseCase{"ShortFrames", "00:02:0", true, std::nullopt},
                    ParseCase{"SectorsAsMsf", "150", true, std::nullopt},
                    ParseCase{"EmptyMsf", "", true, std::nullopt},
                    ParseCase{"Sectors150", "150", false, 150},
                    ParseCase{"Sectors149", "149", false, 149},
                    ParseCase{"SectorsMax", "4294967295", false, 4294967295u},
                    ParseCase{"SectorsBeyond32Bits", "4294967296", false, std::nullopt},
                    ParseCase{"SectorsFarBeyond", "99999999999999999999", false, std::nullopt},
                    ParseCase{"NegativeSectors", "-1", false, std::nullopt},
                    ParseCase{"PlusSectors", "+150", false, std::nullopt},
                    ParseCase{"NonNumeric", "abc", false, std::nullopt},
                    ParseCase{"DigitsThenText", "150x", false, std::nullopt},
                    ParseCase{"EmptySectors", "", false, std::nullopt},
                    ParseCase{"MsfAsSectors", "00:02:00", false, std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(RangeFieldText, WritesMsfOrSectors) {
    EXPECT_EQ(RangeFieldText(150, true), "00:02:00");
    EXPECT_EQ(RangeFieldText(333000, true), "74:00:00");
    // 12 minutes, 34 seconds and 56 frames make 54000 + 2550 + 56 = 56606 sectors.
    EXPECT_EQ(RangeFieldText(4500 * 12 + 75 * 34 + 56, true), "12:34:56");
    EXPECT_EQ(RangeFieldText(150, false), "150");
    EXPECT_EQ(RangeFieldText(4294967295u, false), "4294967295");
}

TEST(RangeFieldText, ReadsBackWhatItWrites) {
    // The values sit on both sides of the carries: 74 is 00:00:74 and 75 is 00:01:00, 4499 is
    // 00:59:74 and 4500 is 01:00:00. 449999 is 99:59:74, the most that two minute digits can hold.
    for (uint32_t sector : {0u, 1u, 74u, 75u, 150u, 4499u, 4500u, 359849u, 449999u}) {
        EXPECT_EQ(ParseRangeField(RangeFieldText(sector, true), true), sector) << sector;
        EXPECT_EQ(ParseRangeField(RangeFieldText(sector, false), false), sector) << sector;
    }
}

TEST(RangeFieldText, MsfOnlyForACdThatIsNotBlankWithTheFlagSet) {
    // Each refused case below differs from this one in a single argument, so a failure points at
    // the condition that broke.
    EXPECT_TRUE(RangeFieldsAsMsf(1, 1, kDiscKindAudio));
    EXPECT_FALSE(RangeFieldsAsMsf(1, 0, kDiscKindAudio));
    EXPECT_FALSE(RangeFieldsAsMsf(2, 1, kDiscKindAudio));
    EXPECT_FALSE(RangeFieldsAsMsf(1, 1, kDiscKindBlank));
}

} // namespace
