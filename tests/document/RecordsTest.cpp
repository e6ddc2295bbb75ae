#include "DiscInfoBlock.h"
#include "SessionEntry.h"
#include "TrackEntry.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(DiscRecords, RoundTripKeepsEveryFieldAndOlderFilesReservedWords) {
    uint8_t bytes[DiscInfoBlock::kSize];
    std::memset(bytes, 0, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    bytes[14] = 0;  // UpcEan's NUL
    bytes[123] = 0; // MediaId's NUL
    DiscInfoBlock d;
    d.Read(bytes);
    uint8_t again[DiscInfoBlock::kSize];
    d.Write(again);
    // Reserved bytes 18-19, 25-27 and 42-43 are not fields: they are written as zero, every
    // other byte, the words kept from older files included, comes back.
    for (size_t i = 0; i < sizeof bytes; ++i) {
        bool reserved = i == 18 || i == 19 || (i >= 25 && i <= 27) || i == 42 || i == 43;
        EXPECT_EQ(again[i], reserved ? 0 : bytes[i]) << i;
    }
    uint64_t time = 0;
    for (int i = 7; i >= 0; --i)
        time = time << 8 | bytes[60 + i];
    EXPECT_EQ(uint64_t(d.TestTime), time); // the 64-bit time sits at offset 60
}

TEST(DiscRecords, TextFieldsAreBoundedAndCapacity79IsKeptAs80) {
    DiscInfoBlock d;
    std::memset(d.MediaId, 'x', sizeof d.MediaId); // no NUL in memory
    uint8_t out[DiscInfoBlock::kSize];
    d.Write(out);
    EXPECT_EQ(out[76 + 47], 0); // at most 47 characters and NUL
    EXPECT_EQ(out[76 + 46], 'x');
    d.SetCapacityMinutes(79);
    EXPECT_EQ(d.CapacityMinutes, 80);
    d.SetCapacityMinutes(74);
    EXPECT_EQ(d.CapacityMinutes, 74);

    TrackEntry t;
    t.SetIsrc("ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(t.Isrc, "ABCDEFGHIJKL");
    uint8_t te[TrackEntry::kSize];
    t.Write(te);
    TrackEntry back;
    back.Read(te);
    EXPECT_STREQ(back.Isrc, "ABCDEFGHIJKL");
}
