// The per-second statistics against a model that works each figure out over the whole
// stream seen so far (not second by second, as the code does).
#include "ErrorRateStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace rvk::measure;

namespace {

// Channel c of a sample carries its BLER value times c + 1, so that a mixed-up channel shows.
float ChannelValue(float bler, int c) {
    return bler * static_cast<float>(c + 1);
}

struct Second {
    std::vector<float> bler;
    uint32_t sampleCount;     // the block's SampleCount at this tick
    uint32_t measuredSectors; // its MeasuredSectors (QuickScan)
};

struct StreamCase {
    std::string name;
    bool quickScan;
    uint32_t averageBase;
    std::vector<Second> seconds;
    // Checked after the last second: BLER's Ave, Pk and 10-second peak.
    float aveBler, pkBler, tenBler;
};

// What the results hold before the first second: an average that no second sets stays this.
constexpr float kPriorAverage = 3;

struct Expected {
    float ave[kErrorChannels], pk[kErrorChannels], ten[kErrorChannels], totE22, totE32;
};

// After the first `done` seconds of the stream.
Expected Model(const StreamCase& s, size_t done) {
    std::vector<float> stream;
    for (size_t i = 0; i < done; ++i)
        stream.insert(stream.end(), s.seconds[i].bler.begin(), s.seconds[i].bler.end());
    // The averages are those of the last tick that had a divisor, over the samples up to it.
    size_t averagedSamples = 0;
    uint32_t divisor = 0;
    for (size_t i = 0, seen = 0; i < done; ++i) {
        seen += s.seconds[i].bler.size();
        const Second& sec = s.seconds[i];
        uint32_t d = sec.sampleCount == 0 ? 0
                     : s.quickScan        ? sec.measuredSectors / 75
                                          : sec.sampleCount - s.averageBase;
        if (d != 0) divisor = d, averagedSamples = seen;
    }
    Expected e{};
    for (int c = 0; c < kErrorChannels; ++c) {
        float sum = 0, averagedSum = 0, pk = 0, ten = 0;
        for (size_t k = 0; k < stream.size(); ++k) {
            const float v = ChannelValue(stream[k], c);
            sum += v;
            if (k < averagedSamples) averagedSum += v;
            pk = std::max(pk, v);
        }
        // Only complete windows of ten samples from the start of the test count.
        for (size_t w = 0; w + 10 <= stream.size(); w += 10) {
            float windowSum = 0;
            for (size_t k = w; k < w + 10; ++k)
                windowSum += ChannelValue(stream[k], c);
            ten = std::max(ten, windowSum / 10);
        }
        e.ave[c] = divisor ? averagedSum / static_cast<float>(divisor) : kPriorAverage;
        e.pk[c] = pk;
        e.ten[c] = ten;
        if (c == 5) e.totE22 = sum;
        if (c == 6) e.totE32 = sum;
    }
    return e;
}

std::vector<float> Range(float from, float step, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}

const std::vector<StreamCase> kStreams = {
    {"TenSamplesPeakOnlyOnceTheWindowIsComplete",
     false,
     0,
     {{Range(10, 10, 9), 9, 0}, {{100}, 10, 0}},
     55,
     100,
     55},
    {"IncompleteSecondWindowLeavesThePeak",
     false,
     0,
     {{Range(10, 10, 10), 10, 0}, {{1000, 1000, 1000, 1000, 1000}, 15, 0}},
     370,
     1000,
     55},
    {"AverageFromTheBaseAtTheStart", false, 30, {{{4, 6}, 32, 0}}, 5, 6, 0},
    {"QuickScanDividesByMeasuredSeconds", true, 30, {{{8, 4}, 40, 160}}, 6, 8, 0},
    {"NoDivisorKeepsThePreviousAverages", true, 0, {{{8}, 5, 60}, {{4}, 10, 150}}, 6, 8, 0},
    // A fast read or a late tick: one batch ends two windows, the first the higher.
    {"ABatchEndingTwoWindowsKeepsTheHigherPeak",
     false,
     0,
     {{{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 20, 0}},
     30,
     50,
     50},
    {"SecondsOfAnySizeAddUpToTheWholeStream",
     false,
     100,
     {{{3, 9, 1, 7, 2, 0, 5}, 107, 0},
      {{12}, 108, 0},
      {{4, 4, 30, 1, 0, 0, 2, 8, 6, 5, 3, 11}, 120, 0},
      {{}, 120, 0},
      {{7, 1, 9, 2, 2}, 125, 0}},
     134.f / 25,
     30,
     6.6f},
};

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, MatchesTheModelAfterEverySecond) {
    const StreamCase& s = GetParam();
    float sums[14] = {}, windowSums[kErrorChannels] = {}, windowAverages[kErrorChannels] = {};
    uint32_t windowCount = 0;
    float results[kErrorRateItemCount] = {};
    for (int c = 0; c < kErrorChannels; ++c)
        results[kAveBler + c] = kPriorAverage;
    results[kGradeItem] = 2;

    for (size_t i = 0; i < s.seconds.size(); ++i) {
        const Second& sec = s.seconds[i];
        std::vector<SampleRecord> batch(sec.bler.size());
        for (size_t k = 0; k < batch.size(); ++k)
            for (int c = 0; c < kChannelCount; ++c)
                batch[k].Value[c] = ChannelValue(sec.bler[k], c);
        AddErrorRateBatch(
            batch.data(), batch.size(), {sums, windowSums, windowAverages, &windowCount},
            AverageDivisor(s.quickScan, sec.measuredSectors, sec.sampleCount, s.averageBase),
            results);

        const Expected e = Model(s, i + 1);
        SCOPED_TRACE("after second " + std::to_string(i + 1));
        for (int c = 0; c < kErrorChannels; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            EXPECT_FLOAT_EQ(results[kAveBler + c], e.ave[c]);
            EXPECT_FLOAT_EQ(results[kPkBler + c], e.pk[c]);
            EXPECT_FLOAT_EQ(results[kTenBler + c], e.ten[c]);
        }
        EXPECT_FLOAT_EQ(results[kTotE22], e.totE22);
        EXPECT_FLOAT_EQ(results[kTotE32], e.totE32);
        EXPECT_EQ(results[kGradeItem], 2);
    }
    // The figures the model is checked by.
    EXPECT_FLOAT_EQ(results[kAveBler], s.aveBler);
    EXPECT_FLOAT_EQ(results[kPkBler], s.pkBler);
    EXPECT_FLOAT_EQ(results[kTenBler], s.tenBler);
    // The channels past the error channels are not the statistics' business.
    for (int c = kErrorChannels; c < 14; ++c)
        EXPECT_EQ(sums[c], 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, testing::ValuesIn(kStreams),
                         [](const auto& info) { return info.param.name; });

TEST(GatherChannel, OneChannelInSlotOrderEachValueAsOftenAsAsked) {
    SampleRecord batch[2];
    for (int c = 0; c < kChannelCount; ++c) {
        batch[0].Value[c] = ChannelValue(8, c);
        batch[1].Value[c] = ChannelValue(3, c);
    }
    const struct {
        int channel;
        size_t copies;
        std::vector<float> points;
    } cases[] = {
        {0, kQuickScanPointsPerSample, {8, 8, 8, 8, 8, 3, 3, 3, 3, 3}},
        {kChannelE32, 1, {56, 21}},
        {kChannelE21, 2, {24, 24, 9, 9}},
    };
    for (const auto& k : cases) {
        std::vector<float> out(k.points.size() + 1, -1);
        EXPECT_EQ(GatherChannel(batch, 2, k.channel, k.copies, out.data()), k.points.size());
        out.pop_back();
        EXPECT_EQ(out, k.points) << "channel " << k.channel;
    }
}

} // namespace
