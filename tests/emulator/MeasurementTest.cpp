// The analyzer's vendor measurement commands, byte for byte, on a fake disc and a clock the
// test moves.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "AnalyzerMeasurement.h"
#include "FakeMedium.h"

namespace rvk::emulator {
namespace {

using Bytes = std::vector<uint8_t>;

class MeasurementTest : public ::testing::Test {
protected:
    test::FakeMedium medium;
    std::atomic<uint64_t> nowMs{0};
    AnalyzerMeasurement measurement{medium, {"/nonexistent", 1}, [this] { return nowMs.load(); }};

    ScsiResponse Run(Bytes cdb, uint32_t length = 0) {
        ScsiCommand command;
        command.cdb = std::move(cdb);
        command.direction = length ? DataDirection::In : DataDirection::None;
        command.transferLength = length;
        ScsiResponse response;
        response.targetStatus = 0xEE; // shows a command that answered nothing
        EXPECT_TRUE(measurement.ExecuteVendor(command, response));
        return response;
    }
    void Good(Bytes cdb) {
        ScsiResponse r = Run(std::move(cdb));
        EXPECT_EQ(r.targetStatus, 0);
        EXPECT_TRUE(r.sense.empty());
    }
    Bytes Counters() {
        ScsiResponse r = Run({0xEA, 0x16, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, 52);
        EXPECT_EQ(r.targetStatus, 0);
        return r.dataIn;
    }
    Bytes Analog() {
        ScsiResponse r = Run({0xEA, 0x16, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0}, 16);
        EXPECT_EQ(r.targetStatus, 0);
        return r.dataIn;
    }
    Bytes Results() {
        ScsiResponse r = Run({0xF5, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0xD0, 0, 0}, 208);
        EXPECT_EQ(r.targetStatus, 0);
        return r.dataIn;
    }
    void StartScan(uint8_t s1, uint8_t s2, uint8_t s3, uint8_t e1, uint8_t e2, uint8_t e3) {
        Good({0xF3, 0x1F, 0x03, 0x01, s1, s2, s3, e1, e2, e3, 0, 0});
    }
};

void Put(Bytes& out, size_t at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

// Reply fields: uncorrectable, PI bytes, PO bytes, PI failures (or errors), PO failures.
Bytes CounterReply(uint16_t uncr, uint32_t pib, uint32_t pob, uint32_t pif, uint32_t pof) {
    Bytes b(52, 0);
    Put(b, 18, uncr, 2);
    Put(b, 20, pib, 4);
    Put(b, 24, pob, 4);
    Put(b, 36, pif, 4);
    Put(b, 40, pof, 4);
    return b;
}

TEST_F(MeasurementTest, ParityCountersCoverTheBlocksReadSinceTheLastReadOut) {
    struct Case {
        uint8_t modeByte;
        Bytes expected;
    };
    // Blocks 1 to 3: PI bytes 11 12 13, PI failures 1 2 0, PO bytes 100 200 300,
    // PO failures 1 0 1, uncorrectable 1 2 3.
    const Case cases[] = {
        {0x10, CounterReply(6, 0, 0, 36, 600)}, // Sum8: sums; PI/PO errors at 36 and 40
        {0x12, CounterReply(3, 13, 300, 2, 1)}, // Sum1: the worst block of each field
    };
    medium.dvd = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modeByte));
        Good({0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0x01, c.modeByte, 0, 0});
        measurement.OnSectorsRead(16, 24); // block 2 is split over the two reads
        measurement.OnSectorsRead(40, 24);
        EXPECT_EQ(Counters(), c.expected);
        EXPECT_EQ(Counters(), Bytes(52, 0)) << "a read-out starts the count again";
    }
}

TEST_F(MeasurementTest, ParityCountersStayZeroOutsideAParityMode) {
    medium.dvd = true;
    const Bytes offForms[] = {
        {0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // clear
        {0xEA, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // end measure mode
    };
    for (const Bytes& off : offForms) {
        Good({0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0x01, 0x10, 0, 0});
        measurement.OnSectorsRead(0, 32);
        Good(off);
        measurement.OnSectorsRead(32, 32);
        EXPECT_EQ(Counters(), Bytes(52, 0));
    }
    // A CD is not counted even in a parity mode.
    medium.dvd = false;
    Good({0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0x01, 0x12, 0, 0});
    measurement.OnSectorsRead(16, 48);
    EXPECT_EQ(Counters(), Bytes(52, 0));
}

TEST_F(MeasurementTest, AnalogValuesAreValidOnlyInAnalogModeWithADisc) {
    const Bytes start = {0xEA, 0x15, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0};
    const Bytes stop = {0xEA, 0x15, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes end = {0xEA, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    medium.dvd = true;
    measurement.OnSectorsRead(100, 16); // head at 115: beta 5, jitter 8

    EXPECT_EQ(Analog(), Bytes(16, 0)) << "not started";
    Good(start);
    Bytes valid(16, 0);
    valid[2] = 1;
    Put(valid, 10, 59, 2);  // 5 / 0.0852
    Put(valid, 12, 894, 2); // 1024 - 8 / 0.061614297
    EXPECT_EQ(Analog(), valid);

    medium.ready = false;
    EXPECT_EQ(Analog(), Bytes(16, 0)) << "no disc";
    medium.ready = true;

    measurement.OnSectorsRead(2000, 16); // beta -3
    Bytes negative = valid;
    Put(negative, 10, 0xFFDD, 2); // -35
    EXPECT_EQ(Analog(), negative);

    for (const Bytes& off : {stop, end}) {
        Good(start);
        Good(off);
        EXPECT_EQ(Analog(), Bytes(16, 0));
    }
}

TEST_F(MeasurementTest, AnalogValuesComeBackAsTheDiscValuesThroughTheProgramsScaling) {
    Good({0xEA, 0x15, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0});
    for (int32_t head : {0, 5000}) {
        measurement.OnSectorsRead(head, 1);
        Bytes b = Analog();
        ASSERT_EQ(b.size(), 16u);
        double beta = int16_t(b[10] << 8 | b[11]) * 0.1 * 0.852;
        double jitter = (1024 - (b[12] << 8 | b[13])) * 0.061614297;
        AnalogSample disc = medium.AnalogAt(head);
        EXPECT_NEAR(beta, disc.beta, 0.0852 / 2);
        EXPECT_NEAR(jitter, disc.jitter, 0.0617 / 2);
    }
}

// Bit 0 of byte 14: the drive holds its jitter when it has read nothing since the last values.
TEST_F(MeasurementTest, AnalogValuesHoldWhileThePositionStays) {
    const Bytes start = {0xEA, 0x15, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0};
    medium.dvd = true;
    Good(start);
    measurement.OnSectorsRead(100, 16);
    struct Step {
        std::function<void()> before;
        int hold;
    } steps[] = {
        {[] {}, 0},                                       // the first values
        {[] {}, 1},                                       // nothing read since
        {[&] { measurement.OnSectorsRead(116, 16); }, 0}, // moved on
        {[] {}, 1},
        {[&] { Good(start); }, 0},                   // a new measurement
        {[&] { measurement.OnMediumChanged(); }, 0}, // another disc
        {[&] { medium.ready = false; }, 0},          // no values: nothing to hold
        {[&] { medium.ready = true; }, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].before();
        Bytes b = Analog();
        ASSERT_EQ(b.size(), 16u);
        EXPECT_EQ(b[14], steps[i].hold) << "step " << i;
    }
}

// Entry k of the results: (tracking, focus) at byte 8 + 2k.
std::pair<int, int> EntryAt(const Bytes& b, size_t k) {
    return {b.at(8 + 2 * k), b.at(9 + 2 * k)};
}

TEST_F(MeasurementTest, BlankScanProceedsAtTheReadSpeedInProgramTime) {
    medium.speed = 1000;
    StartScan(0, 0, 0, 2, 59, 74); // sectors 0 to 13499: three blocks
    EXPECT_EQ(Results(), Bytes(208, 0));

    nowMs = 4499;
    EXPECT_EQ(Results(), Bytes(208, 0)) << "the first block is not done yet";
    nowMs = 4500;
    Bytes b = Results();
    EXPECT_EQ(EntryAt(b, 0), std::make_pair(20, 40));
    EXPECT_EQ(b[10], 0) << "end of the list";

    medium.speed = 2000; // twice as fast from here
    nowMs = 6750;
    b = Results();
    EXPECT_EQ(EntryAt(b, 0), std::make_pair(20, 40));
    EXPECT_EQ(EntryAt(b, 1), std::make_pair(21, 41));
    EXPECT_EQ(b[12], 0);

    nowMs = 100000;
    b = Results();
    EXPECT_EQ(EntryAt(b, 2), std::make_pair(22, 42));
    EXPECT_EQ(b[14], 0) << "no block past the end";
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), Bytes(8, 0));
    EXPECT_EQ(Bytes(b.begin() + 14, b.end()), Bytes(194, 0));
}

TEST_F(MeasurementTest, BlankScanEntriesSitAtTheBlockOfTheStartAddress) {
    struct Case {
        bool dvd;
        int32_t leadOut;
        int layers;
        Bytes address; // start, end
        double speed;
        size_t entry;
        std::pair<int, int> values; // sampled at the block's middle
    };
    const Case cases[] = {
        // CD 01:00:01 is sector 4501 (no offset added); its block is entry 1.
        {false, 360000, 1, {1, 0, 1, 3, 0, 0}, 1000, 1, {21, 41}},
        // DVD 25600 to 76799 in 25600-sector blocks.
        {true, 2298496, 1, {0x00, 0x64, 0x00, 0x01, 0x2B, 0xFF}, 25600, 1, {28, 48}},
        // Two layers scan in 51200-sector blocks, however short the disc.
        {true, 4171712, 2, {0x00, 0xC8, 0x00, 0x02, 0x57, 0xFF}, 51200, 1, {37, 57}},
        {true, 200000, 2, {0x00, 0xC8, 0x00, 0x02, 0x57, 0xFF}, 51200, 1, {37, 57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leadOut);
        medium.dvd = c.dvd;
        medium.leadOut = c.leadOut;
        medium.layers = c.layers;
        medium.speed = c.speed;
        nowMs = 0;
        const Bytes& a = c.address;
        StartScan(a[0], a[1], a[2], a[3], a[4], a[5]);
        nowMs = c.dvd ? 1000 : 4500;
        Bytes b = Results();
        EXPECT_EQ(EntryAt(b, c.entry), c.values);
        for (size_t k = 0; k < BlankScan::kMaxEntries; ++k) {
            if (k == c.entry) continue;
            EXPECT_EQ(EntryAt(b, k), std::make_pair(0, 0)) << k;
        }
    }
}

// The program's CD blank test: its sample position starts at start / 4500 of the start it was
// given; it sends start - 150 and stop - 150 and reads one entry per block until the range is
// done. Every block it waits for must come, also where LBA and address fall in different
// minutes (a start of 01:00:00 is LBA 4350).
TEST_F(MeasurementTest, BlankScanDeliversEveryBlockTheProgramReads) {
    struct Case {
        int32_t start, stop; // as the program is given them
    };
    const Case cases[] = {{4500, 4 * 4500},
                          {150, 3 * 4500},
                          {4649, 5 * 4500 + 7},
                          {2 * 4500 + 10, 6 * 4500},
                          {98 * 4500 + 5, 100 * 4500 - 1}};
    medium.speed = 4500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto msf = [](int32_t a) {
            return std::array<uint8_t, 3>{uint8_t(a / 4500), uint8_t(a % 4500 / 75),
                                          uint8_t(a % 75)};
        };
        auto s = msf(c.start - 150), e = msf(c.stop - 150);
        nowMs = 0;
        StartScan(s[0], s[1], s[2], e[0], e[1], e[2]);
        nowMs = 1000000;
        Bytes b = Results();
        size_t first = size_t(c.start / 4500), blocks = size_t((c.stop - c.start) / 4500);
        for (size_t k = 0; k < first + blocks; ++k)
            EXPECT_EQ(EntryAt(b, k).first != 0, k >= first) << k;
    }
}

// Blank tests from 00:02:00, 01:00:00 and 01:01:00 (LBA 0, 4350, 4425): the first entry filled
// is the program's sample position, start / 4500, and each holds its own block's values.
TEST_F(MeasurementTest, BlankScanFirstEntryIsTheProgramsSamplePosition) {
    const int32_t starts[] = {150, 4500, 4575};
    medium.speed = 4500;
    for (int32_t start : starts) {
        SCOPED_TRACE(start);
        const int32_t lba = start - 150, stop = lba + 2 * 4500 - 1;
        nowMs = 0;
        StartScan(uint8_t(lba / 4500), uint8_t(lba % 4500 / 75), uint8_t(lba % 75),
                  uint8_t(stop / 4500), uint8_t(stop % 4500 / 75), uint8_t(stop % 75));
        nowMs = 1000000;
        Bytes b = Results();
        const size_t first = size_t(start / 4500);
        for (size_t k = 0; k < first; ++k)
            EXPECT_EQ(EntryAt(b, k), std::make_pair(0, 0)) << k;
        for (size_t k = 0; k < 2; ++k) {
            // Sampled at the middle of the k-th block scanned.
            int sector = lba + int(k) * 4500 + 2250;
            EXPECT_EQ(EntryAt(b, first + k), std::make_pair(20 + sector / 4500, 40 + sector / 4500))
                << k;
        }
        EXPECT_EQ(EntryAt(b, first + 2), std::make_pair(0, 0));
    }
}

TEST_F(MeasurementTest, BlankScanTrackingIsNeverZeroAndBytesAreClamped) {
    struct Case {
        double tracking, focus;
        std::pair<int, int> entry;
    };
    const Case cases[] = {{0, -5, {1, 0}}, {300, 255.6, {255, 255}}, {7.4, 7.6, {7, 8}}};
    for (const Case& c : cases) {
        medium.trackingBase = c.tracking;
        medium.focusBase = c.focus;
        nowMs = 0;
        StartScan(0, 0, 0, 0, 59, 74);
        nowMs = 4500;
        EXPECT_EQ(EntryAt(Results(), 0), c.entry);
    }
}

TEST_F(MeasurementTest, StoppedScanKeepsItsResults) {
    const std::function<void()> stops[] = {
        [&] {
            Good({0xF3, 0x1F, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        },
        [&] { measurement.OnMediumChanged(); },
    };
    for (const auto& stop : stops) {
        nowMs = 0;
        StartScan(0, 0, 0, 9, 0, 0);
        nowMs = 4500;
        EXPECT_EQ(EntryAt(Results(), 0), std::make_pair(20, 40));
        stop();
        nowMs = 60000;
        Bytes b = Results();
        EXPECT_EQ(EntryAt(b, 0), std::make_pair(20, 40));
        EXPECT_EQ(b[10], 0);
    }
}

TEST_F(MeasurementTest, ScanWithoutADiscIsNotReady) {
    medium.ready = false;
    ScsiResponse r = Run({0xF3, 0x1F, 0x03, 0x01, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(r.targetStatus, 0x02);
    ASSERT_GE(r.sense.size(), 14u);
    EXPECT_EQ(r.sense[2] & 0x0F, 0x02);
    EXPECT_EQ(r.sense[12], 0x3A);
}

TEST_F(MeasurementTest, UnknownFormsAreIllegalRequests) {
    const Bytes forms[] = {
        {0xEA, 0x15, 0x10, 0, 0, 0, 0, 0, 4, 0, 0, 0},    // analog mode byte other than 8 or 0
        {0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0x01, 0x11, 0, 0}, // parity mode byte
        {0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0},
        {0xEA, 0x16, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x10, 0},
        {0xEA, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xF3, 0x1F, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xF3, 0x1E, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xF3, 0x1F, 0x03, 0x00, 0, 0, 0, 1, 0, 0, 0, 0},
        {0xF3, 0x1F, 0x03, 0x01, 0, 60, 0, 1, 0, 0, 0, 0}, // 60 seconds
        {0xF3, 0x1F, 0x03, 0x01, 2, 0, 0, 1, 0, 0, 0, 0},  // start after end
        {0xF5, 0, 0, 0x0D, 0, 0, 0, 0, 0, 0xD0, 0, 0},
        {0xEA, 0x16, 0}, // short block
    };
    for (const Bytes& cdb : forms) {
        ScsiResponse r = Run(cdb, 64);
        EXPECT_EQ(r.targetStatus, 0x02) << int(cdb[1]);
        ASSERT_GE(r.sense.size(), 14u);
        EXPECT_EQ(r.sense[2] & 0x0F, 0x05);
        EXPECT_EQ(r.sense[12], 0x24);
        EXPECT_TRUE(r.dataIn.empty());
    }
    ScsiCommand read;
    read.cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    ScsiResponse r;
    EXPECT_FALSE(measurement.ExecuteVendor(read, r)) << "not a measurement command";
}

TEST_F(MeasurementTest, RepliesAreCutToTheAllocationLength) {
    ScsiResponse r = Run({0xF5, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0x20, 0, 0}, 208);
    EXPECT_EQ(r.dataIn.size(), 0x20u);
    r = Run({0xEA, 0x16, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0}, 52);
    EXPECT_EQ(r.dataIn.size(), 0x10u);
}

} // namespace
} // namespace rvk::emulator
