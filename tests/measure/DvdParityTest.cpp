// The DVD error-rate tick against a model written from the rules in words: any split of a
// run's samples into ticks gives the same series and results; both orders of Sum8 and Sum1
// on the same data; QuickScan; a divisor of 0; a run longer than the series' room.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "DvdParity.h"

namespace measure = rvk::measure;
using measure::kRunSum1;
using measure::kRunSum8;

namespace {

constexpr int kUncr = measure::kDvdUncrChannel;

std::vector<SampleRecord> Stream(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<SampleRecord> samples(n);
    for (SampleRecord& s : samples)
        for (int c = 0; c < 7; ++c)
            s.Value[c] = float(random() % (c == kUncr ? 3 : 400));
    return samples;
}

std::vector<int> ChannelsOf(uint32_t kind) {
    return kind == kRunSum8 ? std::vector<int>{1, 4, 6} : std::vector<int>{0, 2, 3, 5, 6};
}

// What a run makes, from the rules: one point per two samples (the larger), an odd last one
// alone; UNCR the larger with the earlier run's point at the same place; under QuickScan each
// point 16 times. Every sample counts in the sums, peaks and the UNCR item.
struct Model {
    std::vector<float> series[7];
    float results[21] = {};
    Model(const std::vector<SampleRecord>& s, uint32_t kind, bool quickScan, uint32_t firstPoint,
          const std::vector<float>* previous, float carry, uint32_t divisor) {
        const size_t copies = quickScan ? 16 : 1;
        for (int c : ChannelsOf(kind)) {
            uint32_t index = firstPoint;
            for (size_t i = 0; i < s.size(); i += 2) {
                float v = s[i].Value[c];
                if (i + 1 < s.size()) v = std::max(v, s[i + 1].Value[c]);
                if (c == kUncr && previous && index < previous->size())
                    v = std::max(v, (*previous)[index]);
                series[c].insert(series[c].end(), copies, v);
                index += uint32_t(copies);
            }
        }
        float uncr = 0;
        for (const SampleRecord& r : s) {
            for (int c : ChannelsOf(kind)) {
                if (c == kUncr) continue;
                results[14 + c] += r.Value[c];
                results[7 + c] = std::max(results[7 + c], r.Value[c]);
            }
            // A Sum1 run after an earlier one keeps its worst sample, else the sum.
            uncr = previous && kind == kRunSum1 ? std::max(uncr, r.Value[kUncr])
                                                : uncr + r.Value[kUncr];
        }
        for (int c : ChannelsOf(kind))
            if (c != kUncr && divisor) results[c] = results[14 + c] / float(divisor);
        results[6] = std::max(carry, uncr);
    }
};

struct TickRun {
    measure::DvdPointState state;
    measure::DvdTickPoints points;
    std::vector<float> series[7];
    float sums[14] = {};
    float results[21] = {};
    // Feeds the samples in ticks of the given sizes (cycled), then a last tick after the
    // worker's end.
    void Feed(const std::vector<SampleRecord>& s, const std::vector<size_t>& ticks, uint32_t kind,
              bool quickScan, const float* previous, float carry, uint32_t divisor) {
        size_t at = 0, t = 0;
        auto tick = [&](size_t n, bool drain) {
            measure::PairDvdSamples(s.data() + at, n, kind, quickScan, drain, previous, &state,
                                    &points);
            for (int c : ChannelsOf(kind))
                series[c].insert(series[c].end(), points.points[c].begin(),
                                 points.points[c].begin() + long(points.count));
            measure::AddDvdErrorBatch(s.data() + at, n, kind, divisor,
                                      {sums, results, carry, previous != nullptr});
            at += n;
        };
        while (at < s.size()) {
            const size_t n = std::min(ticks[t++ % ticks.size()], s.size() - at);
            tick(n, false);
        }
        tick(0, true);
    }
};

void ExpectSame(const TickRun& run, const Model& model, uint32_t kind) {
    for (int c : ChannelsOf(kind)) {
        SCOPED_TRACE(c);
        EXPECT_EQ(run.series[c], model.series[c]);
    }
    for (int i = 0; i < 21; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(run.results[i], model.results[i]);
    }
}

TEST(DvdParityTick, AnySplitIntoTicksGivesTheSameSeriesAndResults) {
    const std::vector<std::vector<size_t>> splits = {{1000},         {1},   {2},      {3}, {1, 2},
                                                     {5, 1, 4, 255}, {255}, {7, 0, 9}};
    for (uint32_t kind : {kRunSum8, kRunSum1})
        for (size_t length : {0u, 1u, 2u, 7u, 64u, 301u})
            for (const auto& split : splits) {
                SCOPED_TRACE(testing::Message()
                             << "kind " << kind << " samples " << length << " split " << split[0]);
                const auto s = Stream(length, uint32_t(length + kind));
                TickRun run;
                run.state.pointIndex = 12;
                run.Feed(s, split, kind, false, nullptr, 0, uint32_t(length));
                ExpectSame(run, Model(s, kind, false, 12, nullptr, 0, uint32_t(length)), kind);
                EXPECT_EQ(run.state.pointIndex, 12 + (length + 1) / 2);
                EXPECT_FALSE(run.state.pendingHeld);
            }
}

// Sum8 then Sum1 and Sum1 then Sum8: the later run's UNCR points are the larger of the two
// runs' at each place, and its item the larger of the runs' (a Sum1 run's largest sample).
TEST(DvdParityTick, BothOrdersMergeUncrPointByPoint) {
    for (auto [firstKind, secondKind] : {std::pair{kRunSum8, kRunSum1}, {kRunSum1, kRunSum8}}) {
        SCOPED_TRACE(firstKind);
        const auto a = Stream(80, 1), b = Stream(80, 2);
        TickRun first;
        first.state.pointIndex = 4;
        first.Feed(a, {9}, firstKind, false, nullptr, 0, 80);
        // The earlier run's UNCR series as the document keeps it, from point 0.
        std::vector<float> previous(measure::kDvdSeriesPoints, 0.0f);
        std::copy(first.series[kUncr].begin(), first.series[kUncr].end(), previous.begin() + 4);
        TickRun second;
        second.state.pointIndex = 4;
        second.Feed(b, {3, 8}, secondKind, false, previous.data(), first.results[6], 80);
        ExpectSame(second, Model(b, secondKind, false, 4, &previous, first.results[6], 80),
                   secondKind);
        for (size_t p = 0; p < 40; ++p)
            EXPECT_EQ(second.series[kUncr][p],
                      std::max(first.series[kUncr][p],
                               std::max(b[2 * p].Value[kUncr], b[2 * p + 1].Value[kUncr])));
    }
}

// QuickScan: each point 16 times; the averages per 256 sectors read; before 256 have been
// read (divisor 0) the averages keep what they showed.
TEST(DvdParityTick, QuickScanFillAndItsDivisor) {
    const auto s = Stream(30, 7);
    TickRun run;
    run.Feed(s, {4}, kRunSum8, true, nullptr, 0, 15);
    ExpectSame(run, Model(s, kRunSum8, true, 0, nullptr, 0, 15), kRunSum8);
    EXPECT_EQ(run.series[1].size(), 15u * 16);
    EXPECT_EQ(run.state.pointIndex, 15u * 16);

    EXPECT_EQ(measure::DvdAverageDivisor(true, 255, 40, 0), 0u);
    EXPECT_EQ(measure::DvdAverageDivisor(true, 512, 40, 0), 2u);
    EXPECT_EQ(measure::DvdAverageDivisor(false, 512, 40, 10), 30u);
    float sums[14] = {}, results[21] = {};
    results[1] = 5.5f;
    measure::AddDvdErrorBatch(s.data(), 2, kRunSum8, 0, {sums, results, 0, false});
    EXPECT_EQ(results[1], 5.5f);
    EXPECT_EQ(results[14 + 1], s[0].Value[1] + s[1].Value[1]);
}

// A DVD-9's run goes far past the series' room: points past it are not merged from past the
// carried array's end, and the statistics take every sample.
TEST(DvdParityTick, ARunPastTheSeriesRoomCountsEverySample) {
    const size_t samples = 16304 * 2;
    const auto s = Stream(samples, 9);
    const std::vector<float> previous(measure::kDvdSeriesPoints, 1.0f);
    TickRun run;
    run.Feed(s, {255}, kRunSum1, false, previous.data(), 3, uint32_t(samples));
    const Model model(s, kRunSum1, false, 0, &previous, 3, uint32_t(samples));
    ExpectSame(run, model, kRunSum1);
    float pif = 0;
    for (const SampleRecord& r : s)
        pif += r.Value[2];
    EXPECT_EQ(run.results[14 + 2], pif);
}

TEST(DvdParityTick, CounterRepliesByKind) {
    uint8_t reply[52] = {};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            reply[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    reply[18] = 0x01, reply[19] = 0x02; // UNCR 258
    put32(20, 70000), put32(24, 11), put32(36, 5), put32(40, 3);
    float sum8[7] = {}, sum1[7] = {};
    measure::AddDvdCounterReply(reply, kRunSum8, sum8);
    measure::AddDvdCounterReply(reply, kRunSum8, sum8);
    EXPECT_EQ(std::vector<float>(sum8, sum8 + 7), (std::vector<float>{0, 10, 0, 0, 6, 0, 516}));
    measure::AddDvdCounterReply(reply, kRunSum1, sum1);
    put32(20, 2);
    measure::AddDvdCounterReply(reply, kRunSum1, sum1);
    EXPECT_EQ(std::vector<float>(sum1, sum1 + 7), (std::vector<float>{70000, 0, 5, 11, 0, 3, 258}));
}

} // namespace
