// The analog module's records: decoding and calibration, the tick's statistics and chart
// points against a model written from the rules, the queue bound, and the DVD drive's own
// beta and jitter as the read worker keeps them.
#include "AnalogModule.h"
#include "AnalogWorkers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace rvk::measure;

namespace {

// Packs each word low byte first, the order the module's records are decoded in here. A negative
// word wraps to two's complement on the way: -40 becomes 0xFFD8 and goes out as D8 FF.
std::vector<uint8_t> Record(const std::vector<int>& words) {
    std::vector<uint8_t> bytes;
    for (int w : words) {
        bytes.push_back(uint8_t(uint16_t(w) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(w) >> 8));
    }
    return bytes;
}

// The cases that use this table expect uncalibrated values, so a default ChannelCalibration has to
// mean factor 1 and offset 0.
const ChannelCalibration kUnit[kModuleChannels] = {};
// Each pair is a factor and then an offset. The pairs differ from channel to channel, so a
// calibration applied to the wrong channel changes the result.
const ChannelCalibration kCalibrated[kModuleChannels] = {{2, 1}, {3, 2}, {4, 3},
                                                         {5, 4}, {6, 5}, {7, 6}};

// 0.5 x d^1.3, the CD tracking error of a difference d.
double CdTe(double d) {
    return 0.5 * std::pow(d, 1.3);
}

// Indexed by module channel, so the order must stay that of the kMod constants. The names serve
// the failure messages.
const char* const kNames[kModuleChannels] = {"REF", "I11", "I3", "BETA", "FE", "TE"};

} // namespace

TEST(AnalogModuleTest, RecordWordsFollowTheModuleVersion) {
    EXPECT_EQ(ModuleRecordWords(1.1f), 7);
    EXPECT_EQ(ModuleRecordWords(1.10f), 7);
    EXPECT_EQ(ModuleRecordWords(1.2f), 7);
    EXPECT_EQ(ModuleRecordWords(2.0f), 7);
    EXPECT_EQ(ModuleRecordWords(1.09f), 5);
    EXPECT_EQ(ModuleRecordWords(1.05f), 5);
    EXPECT_EQ(ModuleRecordWords(1.0f), 5);
    EXPECT_EQ(ModuleRecordWords(0.0f), 5);
}

// Each case decodes one record and checks the six channels for both value and validity. The words
// are varied one or two at a time from the first row, so a failing case points at the rule named
// in its text.
TEST(AnalogModuleTest, DecodesAndCalibratesEachChannel) {
    const double ref = 1000 / 9.2;
    // Word 4 over word 1, as a percentage: 40 / 700 * 100 is about 5.71. That division is why a
    // word 1 of 0 leaves beta without a value.
    const double beta = 40.0 / 700 * 100;
    constexpr double kNone = NAN; // not carried, or a divisor word of 0
    struct Case {
        const char* what;
        std::vector<int> words;
        bool dvd, quickScan;
        uint8_t discType;
        const ChannelCalibration* calibration;
        // NaN here is a marker for the test, not an expected result: it stands for a channel that
        // must come back invalid with the value 0.
        double expected[kModuleChannels];
    };
    // On CD, words 60 and 70 give a tracking difference of 9.3, which is 0.7 less than 70 - 60;
    // for 60 and 61 that leaves 0.3, which is below 1 and so becomes 5. On DVD the I3 slot carries
    // RES, and 350 / 700 gives 0.07. Calibration comes before the recordable offset: beta 5.71
    // becomes 5.71 * 5 + 4 + 4, about 36.57, where adding the 4 first would give about 52.57.
    const Case cases[] = {
        {"CD",
         {1000, 700, 250, 0, 40, 60, 70},
         false,
         false,
         0,
         kUnit,
         {ref, 0.7, 0.25, beta, 10, CdTe(9.3)}},
        {"CD tracking difference below 1 taken as 5",
         {1000, 700, 250, 0, 40, 60, 61},
         false,
         false,
         0,
         kUnit,
         {ref, 0.7, 0.25, beta, 10, CdTe(5)}},
        {"CD tracking below its zero",
         {1000, 700, 250, 0, 40, 60, 3},
         false,
         false,
         0,
         kUnit,
         {ref, 0.7, 0.25, beta, 10, CdTe(5)}},
        {"five words: no FE, TE",
         {1000, 700, 250, 0, 40},
         false,
         false,
         0,
         kUnit,
         {ref, 0.7, 0.25, beta, kNone, kNone}},
        {"negative beta",
         {1000, 700, 250, 0, -40, 60, 70},
         false,
         false,
         0,
         kUnit,
         {ref, 0.7, 0.25, -beta, 10, CdTe(9.3)}},
        {"top level 0: I11, I3 not derived",
         {0, 700, 250, 0, 40, 60, 70},
         false,
         false,
         0,
         kUnit,
         {0, kNone, kNone, beta, 10, CdTe(9.3)}},
        {"I11 level 0: beta not derived",
         {1000, 0, 250, 0, 40, 60, 70},
         false,
         false,
         0,
         kUnit,
         {ref, 0, 0.25, kNone, 10, CdTe(9.3)}},
        {"CD recordable type: no beta offset",
         {1000, 700, 250, 0, 40, 60, 70},
         false,
         true,
         17,
         kUnit,
         {ref, 0.7, 0.25, beta, 10, CdTe(9.3)}},
        {"DVD: RES from w3 / w1, TE linear",
         {1000, 700, 250, 350, 40, 60, 70},
         true,
         false,
         16,
         kUnit,
         {ref, 0.7, 0.07, beta, 10, 20}},
        {"DVD I14 level 0: RES, beta not derived",
         {1000, 0, 250, 350, 40, 60, 70},
         true,
         false,
         0,
         kUnit,
         {ref, 0, kNone, kNone, 10, 20}},
        {"DVD QuickScan: REF factor",
         {1000, 700, 250, 350, 40, 60, 70},
         true,
         true,
         0,
         kUnit,
         {ref * 0.98814231, 0.7, 0.07, beta, 10, 20}},
        {"DVD recordable: beta + 4",
         {1000, 700, 250, 350, 40, 60, 70},
         true,
         false,
         17,
         kUnit,
         {ref, 0.7, 0.07, beta + 4, 10, 20}},
        {"CD calibrated",
         {1000, 700, 250, 0, 40, 60, 70},
         false,
         false,
         0,
         kCalibrated,
         {ref * 2 + 1, 0.7 * 3 + 2, 0.25 * 4 + 3, beta * 5 + 4, 10 * 6 + 5, CdTe(9.3) * 7 + 6}},
        {"DVD calibrated, then the factor and the offset",
         {1000, 700, 250, 350, 40, 60, 70},
         true,
         true,
         26,
         kCalibrated,
         {(ref * 2 + 1) * 0.98814231, 0.7 * 3 + 2, 0.07 * 4 + 3, beta * 5 + 4 + 4, 10 * 6 + 5,
          20 * 7 + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Record(c.words);
        // The word count comes from the case itself, so the five-word case really hands over a
        // ten-byte record and the decoder must not look for words 5 and 6.
        const ModuleValues v = DecodeModuleRecord(bytes.data(), int(c.words.size()), c.dvd,
                                                  c.quickScan, c.discType, c.calibration);
        for (int ch = 0; ch < kModuleChannels; ++ch) {
            SCOPED_TRACE(kNames[ch]);
            if (std::isnan(c.expected[ch])) {
                EXPECT_FALSE(v.valid[ch]);
                EXPECT_EQ(v.value[ch], 0);
            } else {
                EXPECT_TRUE(v.valid[ch]);
                // The tolerance is relative above 1 and a fixed 1e-4 below it. The max also keeps
                // it positive for the negative beta case, where scaling by the expected value
                // would make it negative.
                EXPECT_NEAR(v.value[ch], c.expected[ch], 1e-4 * std::max(1.0, c.expected[ch]));
            }
            // Holds for invalid channels too: a NaN or infinity let through here would spoil a
            // running sum for good.
            EXPECT_TRUE(std::isfinite(v.value[ch]));
        }
    }
}

// Written out as plain numbers, so this test does not depend on the CdTe helper or on the formulas
// the table above computes its expectations with.
TEST(AnalogModuleTest, TheStatedExampleValues) {
    const std::vector<uint8_t> bytes = Record({1000, 700, 250, 0, 40, 60, 70});
    const ModuleValues v = DecodeModuleRecord(bytes.data(), 7, false, false, 0, kUnit);
    EXPECT_NEAR(v.value[kModRef], 108.7, 0.005);
    EXPECT_NEAR(v.value[kModI11], 0.7, 0.005);
    EXPECT_NEAR(v.value[kModI3], 0.25, 0.005);
    EXPECT_NEAR(v.value[kModBeta], 5.71, 0.005);
    EXPECT_NEAR(v.value[kModFe], 10, 0.005);
    EXPECT_NEAR(v.value[kModTe], 9.08, 0.005);
    // 61 against 60 is too small a difference, so 5 takes its place: 0.5 * 5^1.3 is about 4.05.
    const std::vector<uint8_t> near = Record({1000, 700, 250, 0, 40, 60, 61});
    EXPECT_NEAR(DecodeModuleRecord(near.data(), 7, false, false, 0, kUnit).value[kModTe], 4.05,
                0.005);
}

namespace {

// The tick's rules as stated, channel by channel.
struct Model {
    // The module's channels start at index 7, so REF is sums[7] and TE is sums[12]. The lower
    // seven are not touched here.
    float sums[14] = {};
    float results[21] = {};
    uint32_t count = 0;
    // Stays 1 until a record has been taken, so that record's values replace the zeros the results
    // start with.
    uint32_t first = 1;
    std::vector<float> points[kModuleChannels];

    // Works in three passes: extremes and sums record by record, then the averages from the totals
    // so far, then the chart points of this batch. Sums, count and results carry over between
    // calls, so the averages cover the whole run and not just the last batch.
    void Tick(const std::vector<ModuleValues>& records, const AnalogTickOptions& o) {
        for (const ModuleValues& r : records) {
            // REF 7, I11 8, I3 9: Min 0..2, Ave 7..9, Max 14..16.
            for (int c : {0, 1, 2}) {
                if (!r.valid[c]) continue;
                sums[7 + c] += r.value[c];
                // Unlike beta's, this maximum is not seeded from the first record. It starts from
                // the stored 0, so a series of negative values leaves it at 0.
                if (r.value[c] > results[14 + c]) results[14 + c] = r.value[c];
                if (r.value[c] < results[c] || first) results[c] = r.value[c];
            }
            if (r.valid[3]) {
                sums[10] += r.value[3];
                // Beta can be negative throughout, so its maximum needs the first record as a seed
                // just as its minimum does.
                if (r.value[3] > results[17] || first) results[17] = r.value[3];
                if (r.value[3] < results[3] || first) results[3] = r.value[3];
            }
            // count is the number of records before this one. On CD the first thirteen, which see
            // counts 0 to 12, are left out of the focus and tracking statistics; DVD uses them
            // from the start.
            if (o.words == 7 && !o.quickScan && (o.dvd || count > 12)) {
                for (int c : {4, 5}) {
                    if (!r.valid[c]) continue;
                    sums[7 + c] += r.value[c];
                    if (r.value[c] > results[14 + c]) results[14 + c] = r.value[c];
                    // On CD the record that sees count 13 is the first one used. Its value is
                    // taken as the minimum even when the stored 0 is smaller, because first was
                    // normally cleared long before.
                    if (r.value[c] < results[c] || count == 13) results[c] = r.value[c];
                }
            }
            // Counts the record even if some of its channels were invalid, so the averages below
            // divide by records and not by valid values.
            count += 1;
            // With switchJ the flag is never cleared. Each record then counts as the first, and
            // the seeded extremes follow the latest value.
            if (!o.switchJ) first = 0;
        }
        // Without this, an empty first batch would divide 0 by a count of 0 and store NaN in the
        // averages.
        if (records.empty()) return;
        const int channels = o.words == 7 ? 6 : 4;
        for (int c = 0; c < channels; ++c) {
            if (c >= 4 && !o.dvd) {
                // The thirteen skipped records must not dilute the mean. The guard matters because
                // count is unsigned: at 13 the divisor would be 0, and below that it would wrap to
                // a huge number.
                if (count > 13) results[7 + c] = sums[7 + c] / float(count - 13);
            } else {
                results[7 + c] = sums[7 + c] / float(count);
            }
            for (const ModuleValues& r : records) {
                if (c < 4) {
                    // A QuickScan record stands for several chart points, 16 on DVD and 5 on CD.
                    // An invalid channel is drawn as 0 instead of being dropped, which keeps these
                    // four series equally long.
                    int copies = o.quickScan ? (o.dvd ? 16 : 5) : 1;
                    for (int k = 0; k < copies; ++k)
                        points[c].push_back(r.valid[c] ? r.value[c] : 0);
                } else if (!o.quickScan && r.valid[c]) {
                    // Focus and tracking get points from the first record on, including the CD
                    // records that their statistics leave out.
                    points[c].push_back(r.value[c]);
                }
            }
        }
    }
};

// The document's side of the tick: its arrays, run through AddModuleRecords.
struct Doc {
    float sums[14] = {};
    float results[21] = {};
    uint32_t count = 0;
    uint32_t first = 1;
    AnalogPoints points;

    // The braces pass the document's own arrays and counters by address, so each call continues
    // from the last. The member order must match: sums, results, count, first.
    void Tick(const std::vector<ModuleValues>& records, const AnalogTickOptions& o) {
        AddModuleRecords(records.data(), records.size(), {sums, results, &count, &first}, o,
                         &points);
    }
};

// Compares whole arrays, including slots the tick has no business with, so a write to a wrong
// index shows up. Sums and results allow for float rounding, while the chart points must be equal
// exactly.
void ExpectSame(const Doc& doc, const Model& model) {
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(doc.sums[i], model.sums[i]) << "sum " << i;
    for (int i = 0; i < 21; ++i)
        EXPECT_FLOAT_EQ(doc.results[i], model.results[i]) << "item " << i;
    EXPECT_EQ(doc.count, model.count);
    EXPECT_EQ(doc.first, model.first);
    for (int c = 0; c < kModuleChannels; ++c)
        EXPECT_EQ(doc.points.points[c], model.points[c]) << kNames[c];
}

// Records whose values move up and down, every channel carried unless words is 5.
std::vector<ModuleValues> Records(size_t n, uint32_t seed, int words = 7) {
    std::vector<ModuleValues> records(n);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < kModuleChannels; ++c) {
            // A fixed generator keeps the runs repeatable. The product is meant to wrap, which is
            // well defined for uint32_t.
            seed = seed * 1103515245u + 12345u;
            // Gives values from -50.0 to 149.9 in steps of 0.1, so minima and maxima are tried on
            // both sides of 0.
            records[i].value[c] = float((seed >> 16) % 2000) / 10.0f - 50.0f;
            // With five words FE and TE are marked invalid but keep their random values, so code
            // that ignores the flag would give different sums.
            records[i].valid[c] = c < kModFe || words == 7;
        }
    }
    return records;
}

// The ticks of a test: batches of these sizes.
const size_t kTicks[] = {3, 1, 9, 0, 4, 12, 2};

} // namespace

// After these batches the record count stands at 3, 4, 13, 13, 17, 29 and 31. The third ends
// exactly on the thirteen skipped CD records, the fourth is empty, and the fifth crosses the limit
// in the middle of a batch.
TEST(AnalogModuleTest, TicksAgreeWithTheModel) {
    struct Case {
        const char* what;
        AnalogTickOptions options;
        int words;
    };
    const Case cases[] = {
        {"CD", {7, false, false, false}, 7},
        {"CD, J", {7, false, false, true}, 7},
        {"CD QuickScan", {7, false, true, false}, 7},
        {"CD, five words", {5, false, false, false}, 5},
        {"DVD", {7, true, false, false}, 7},
        {"DVD QuickScan", {7, true, true, false}, 7},
        {"DVD, five words, J", {5, true, false, true}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        Model model;
        uint32_t seed = 7;
        for (size_t n : kTicks) {
            SCOPED_TRACE(n);
            std::vector<ModuleValues> records = Records(n, seed++, c.words);
            // The value itself stays in place, so the tick has to go by the flag and not by a 0.
            if (n > 2) records[1].valid[kModI11] = false; // a record with a top level of 0
            doc.Tick(records, c.options);
            model.Tick(records, c.options);
            // Checked after each batch, so a failure names the batch where the two first part.
            ExpectSame(doc, model);
        }
    }
}

TEST(AnalogModuleTest, CdFocusAndTrackingFromTheFourteenthRecordOn) {
    Doc doc;
    std::vector<ModuleValues> records = Records(20, 3);
    for (size_t i = 0; i < records.size(); ++i) {
        // FE runs from 100 to 119 and TE falls from 50 to 31, so the records from index 13 on
        // cover 113 to 119 and 37 to 31.
        records[i].value[kModFe] = float(100 + i); // rising: record 13's is the smallest used
        records[i].value[kModTe] = float(50 - int(i));
    }
    // These thirteen records see counts 0 to 12, so the focus and tracking statistics must still
    // be untouched afterwards.
    doc.Tick({records.begin(), records.begin() + 13}, {});
    EXPECT_EQ(doc.count, 13u);
    for (int item : {kAnalogMinItem, kAnalogAveItem, kAnalogMaxItem}) {
        EXPECT_EQ(doc.results[item + kModFe], 0) << item;
        EXPECT_EQ(doc.results[item + kModTe], 0) << item;
    }
    EXPECT_EQ(doc.sums[11], 0);
    // The chart still shows every record, in step with the other series.
    EXPECT_EQ(doc.points.points[kModFe].size(), 13u);
    doc.Tick({records.begin() + 13, records.end()}, {});
    EXPECT_EQ(doc.count, 20u);
    EXPECT_EQ(doc.results[kAnalogMinItem + kModFe], 113); // taken at record 13 though above 0
    EXPECT_EQ(doc.results[kAnalogMaxItem + kModFe], 119);
    EXPECT_FLOAT_EQ(doc.results[kAnalogAveItem + kModFe], (113 + 119) / 2.0f); // over 20 - 13
    EXPECT_EQ(doc.results[kAnalogMinItem + kModTe], 31);
    EXPECT_EQ(doc.results[kAnalogMaxItem + kModTe], 37);
    // The mean of 37 down to 31 over seven records; dividing by the full count of 20 would give
    // 11.9.
    EXPECT_FLOAT_EQ(doc.results[kAnalogAveItem + kModTe], 34);
    EXPECT_EQ(doc.points.points[kModTe].size(), 20u);
}

TEST(AnalogModuleTest, SwitchJMakesTheMinimaFollowTheLastRecord) {
    std::vector<ModuleValues> records = Records(6, 11);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].value[kModRef] = float(10 * (i + 1)); // rising
        // The cast comes before the minus sign because i is unsigned and negating it directly
        // would wrap.
        records[i].value[kModBeta] = float(-int(i));     // falling
    }
    Doc plain, j;
    plain.Tick(records, {});
    j.Tick(records, {7, false, false, true});
    EXPECT_EQ(plain.results[kAnalogMinItem + kModRef], 10);
    // REF rises from 10 to 60, so the true minimum is 10; 60 shows that the last record replaced
    // it.
    EXPECT_EQ(j.results[kAnalogMinItem + kModRef], 60);
    EXPECT_EQ(j.first, 1u);
    EXPECT_EQ(plain.first, 0u);
    // The beta maximum follows too.
    EXPECT_EQ(plain.results[kAnalogMaxItem + kModBeta], 0);
    // Beta falls from 0 to -5. The plain run keeps the true maximum 0, while here the last record
    // wins.
    EXPECT_EQ(j.results[kAnalogMaxItem + kModBeta], -5);
}

TEST(AnalogModuleTest, QuickScanPointsAndNoServoValues) {
    for (bool dvd : {false, true}) {
        SCOPED_TRACE(dvd ? "DVD" : "CD");
        Doc doc;
        const std::vector<ModuleValues> records = Records(20, 5);
        doc.Tick(records, {7, dvd, true, false});
        const size_t copies = dvd ? 16 : 5;
        for (int c = kModRef; c <= kModBeta; ++c) {
            ASSERT_EQ(doc.points.points[c].size(), 20 * copies) << kNames[c];
            // Looks at the second record's block, which starts at index copies. This shows that
            // the copies of one record lie together and are not spread over the batch.
            for (size_t k = 0; k < copies; ++k)
                EXPECT_EQ(doc.points.points[c][copies + k], records[1].value[c]);
        }
        for (int c : {kModFe, kModTe}) {
            EXPECT_TRUE(doc.points.points[c].empty());
            EXPECT_EQ(doc.results[kAnalogMaxItem + c], 0);
            // The sums are indexed by sample channel, not by module channel, hence the added base.
            EXPECT_EQ(doc.sums[kFirstModuleSampleChannel + c], 0);
        }
    }
}

// Three valid values of 0.5 add up to 1.5, but the average divides by all four records and gives
// 0.375. The chart shows a 0 in the gap so that it stays in step with the other channels.
TEST(AnalogModuleTest, AChannelARecordCannotGiveIsSkippedButTheRecordCounts) {
    std::vector<ModuleValues> records = Records(4, 9);
    for (ModuleValues& r : records)
        r.value[kModI11] = 0.5f;
    records[2].valid[kModI11] = false;
    records[2].value[kModI11] = 0;
    Doc doc;
    doc.Tick(records, {});
    EXPECT_EQ(doc.count, 4u);
    EXPECT_FLOAT_EQ(doc.sums[8], 1.5f);
    EXPECT_EQ(doc.results[kAnalogMinItem + kModI11], 0.5f); // not the 0 of the skipped one
    EXPECT_FLOAT_EQ(doc.results[kAnalogAveItem + kModI11], 1.5f / 4);
    EXPECT_EQ(doc.points.points[kModI11], (std::vector<float>{0.5f, 0.5f, 0, 0.5f}));
    for (float s : doc.sums)
        EXPECT_TRUE(std::isfinite(s));
}

TEST(AnalogModuleTest, ATickWithoutRecordsLeavesEverything) {
    Doc doc;
    // A marker value: recomputing the averages for an empty batch would overwrite it.
    doc.results[kAnalogAveItem + kModRef] = 42;
    doc.Tick({}, {});
    EXPECT_EQ(doc.results[kAnalogAveItem + kModRef], 42);
    EXPECT_EQ(doc.count, 0u);
    EXPECT_EQ(doc.first, 1u);
    EXPECT_TRUE(doc.points.points[kModRef].empty());
}

// The result is the smaller of available and buffer, rounded down to whole records of two bytes
// per word. For 251 bytes and seven words that is 17 * 14 = 238; for 1000 bytes the buffer of 256
// limits it to 18 * 14 = 252. A buffer smaller than one record gives 0.
TEST(AnalogModuleTest, ReadsWholeRecordsThatFitTheBuffer) {
    struct Case {
        uint32_t available;
        int words;
        uint32_t buffer, expected;
    };
    const Case cases[] = {
        {0, 7, 256, 0},     {13, 7, 256, 0},     {14, 7, 256, 14},    {27, 7, 256, 14},
        {28, 7, 256, 28},   {9, 5, 256, 0},      {10, 5, 256, 10},    {251, 7, 256, 238},
        {252, 7, 256, 252}, {1000, 7, 256, 252}, {1000, 5, 256, 250}, {249, 5, 256, 240},
        {100, 7, 13, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModuleBytesToRead(c.available, c.words, c.buffer), c.expected)
            << c.available << " bytes, " << c.words << " words, buffer " << c.buffer;
    EXPECT_EQ(kModuleReceiveBufferSize / 14, 18u);
}

namespace {

// Builds the drive's reply: validity in byte 2, beta in 10 and 11, jitter in 12 and 13, the hold
// flag in 14. The two numbers go high byte first, the opposite of the module's records.
std::vector<uint8_t> DriveValues(bool valid, int16_t beta, uint16_t jitter, bool hold = false) {
    std::vector<uint8_t> v(kDriveAnalogValuesLength, 0);
    v[2] = valid ? 1 : 0;
    v[10] = uint8_t(uint16_t(beta) >> 8);
    v[11] = uint8_t(beta);
    v[12] = uint8_t(jitter >> 8);
    v[13] = uint8_t(jitter);
    v[14] = hold ? 1 : 0;
    return v;
}

} // namespace

TEST(AnalogModuleTest, DriveJitterIsTheMeanOfTheLastSixteenReadings) {
    DriveAnalogReadings readings;
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TakeDriveAnalogValues(
            DriveValues(true, int16_t(-3 * i), uint16_t(700 + 10 * i)).data(), &readings));
        sum += 700 + 10 * i;
        // From the seventeenth reading on the oldest one leaves the window. At i = 16 the 700
        // drops out and 710 to 860 remain, with a mean of 785.
        if (i >= 16) sum -= 700 + 10 * (i - 16);
        // Until sixteen readings have arrived, the mean is taken over those there are.
        EXPECT_FLOAT_EQ(readings.jitter, float(sum / std::min(i + 1, 16)));
        EXPECT_EQ(readings.beta, -3 * i);
    }
    // Values not valid leave beta and the mean.
    EXPECT_FALSE(TakeDriveAnalogValues(DriveValues(false, 99, 10).data(), &readings));
    // Still the last valid beta, -3 * 19, and not the 99 of the rejected reply.
    EXPECT_EQ(readings.beta, -57);
    EXPECT_FLOAT_EQ(readings.jitter, float(sum / 16));
}

TEST(AnalogModuleTest, DriveSampleHoldsTheJitterBeforeIt) {
    SampleRecord ring[4];
    // Distinct jitter values in the neighbouring samples show which one a held sample copies.
    ring[0].Value[kChannelJitter] = 11;
    ring[1].Value[kChannelJitter] = 22;
    ring[2].Value[kChannelBeta] = 5;
    DriveAnalogReadings readings;
    TakeDriveAnalogValues(DriveValues(true, -120, 800).data(), &readings);
    WriteDriveAnalogSample(readings, false, ring, 2);
    // The drive's beta is in tenths, so -120 is stored as -12.
    EXPECT_FLOAT_EQ(ring[2].Value[kChannelBeta], -12);
    EXPECT_FLOAT_EQ(ring[2].Value[kChannelJitter], 800);

    TakeDriveAnalogValues(DriveValues(true, 40, 900, true).data(), &readings);
    WriteDriveAnalogSample(readings, true, ring, 2); // with a module its beta is the module's
    EXPECT_FLOAT_EQ(ring[2].Value[kChannelBeta], -12);
    // While hold is set the sample repeats the jitter of the one before it, here ring[1], and the
    // new reading goes only into the running mean.
    EXPECT_FLOAT_EQ(ring[2].Value[kChannelJitter], 22);
    // The first sample of a batch has none before it.
    WriteDriveAnalogSample(readings, false, ring, 0);
    // Hold is still set, but index 0 has no predecessor, so the mean of the two readings is used:
    // (800 + 900) / 2 = 850.
    EXPECT_FLOAT_EQ(ring[0].Value[kChannelJitter], 850);
    EXPECT_FLOAT_EQ(ring[0].Value[kChannelBeta], 4);
    // The hold bit follows even values that are not valid.
    TakeDriveAnalogValues(DriveValues(false, 0, 0, false).data(), &readings);
    EXPECT_FALSE(readings.hold);
}
