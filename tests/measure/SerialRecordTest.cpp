// The analyzer's 14-byte records decoded into the sample ring.
#include "CircWorkers.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using Record = std::array<uint8_t, 14>;

struct RecordCase {
    const char* what;
    Record bytes;
    float bler, e11, e21, e31, e12, e22, e32;
};

} // namespace

TEST(SerialRecord, DecodesTheSixCountsAndTheirBler) {
    const RecordCase cases[] = {
        {"C1 counts", {0, 0, 0, 5, 0, 0x0A, 0, 1, 0, 0, 0, 0, 0, 0}, 16, 5, 10, 1, 0, 0, 0},
        // Bytes 0-1 carry the analyzer's sequence number, which no channel takes.
        {"every field apart",
         {0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C},
         0x0102 + 0x0304 + 0x0506,
         0x0102,
         0x0304,
         0x0506,
         0x0708,
         0x090A,
         0x0B0C},
        {"unsigned counts",
         {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         3 * 65535.0f,
         65535,
         65535,
         65535,
         65535,
         65535,
         65535},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord ring[kSampleRingSize];
        ring[2].Value[kChannelRef] = 42; // the analog channels are not the record's
        uint8_t batch = 2;
        uint32_t samples = 100;
        ParseSerialRecord(c.bytes.data(), ring, &batch, &samples);
        const float expected[] = {c.bler, c.e11, c.e21, c.e31, c.e12, c.e22, c.e32};
        for (int channel = 0; channel < 7; ++channel)
            EXPECT_EQ(ring[2].Value[channel], expected[channel]) << "channel " << channel;
        EXPECT_EQ(ring[2].Value[kChannelRef], 0);
        EXPECT_EQ(batch, 3);
        EXPECT_EQ(samples, 101u);
    }
}

TEST(SerialRecord, SixtyOneRecordsWithoutATickEmptyTheBatch) {
    SampleRecord ring[kSampleRingSize];
    uint8_t batch = 0;
    uint32_t samples = 0;
    for (uint8_t n = 1; n <= 62; ++n) {
        const Record r = {0, n, 0, n};
        ParseSerialRecord(r.data(), ring, &batch, &samples);
        if (n == 60) {
            EXPECT_EQ(batch, 60);
        } else if (n == 61) {
            EXPECT_EQ(batch, 0); // the waiting samples are dropped
        }
    }
    EXPECT_EQ(ring[60].Value[kChannelE11], 61); // the 61st still went into its slot
    EXPECT_EQ(ring[0].Value[kChannelE11], 62);  // the 62nd starts the next batch
    EXPECT_EQ(batch, 1);
    EXPECT_EQ(samples, 62u);
}
