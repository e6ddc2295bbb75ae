/*
 * Pins down which start and stop sectors a test accepts, which message a refused pair gets, and
 * how far the stop is pulled back before the test runs. Both tables hold boundary pairs, because
 * the order of the checks and the strictness of the comparisons show only there.
 */
#include "TestRange.h"

#include <gtest/gtest.h>

#include <string>

#include "DiscCodes.h"

using namespace rvk::views;

namespace {

struct RefusalCase {
    uint32_t start, stop;
    const char* refusal;
};

TEST(TestRange, RefusalsInTheirOrder) {
    // With start 4294967295 and stop 150, start + 150 wraps to 149 in 32 bits and would look long
    // enough; the pair must still be refused as out of order.
    for (const RefusalCase& c : {
             RefusalCase{150, 300, nullptr},
             RefusalCase{150, 333000, nullptr},
             RefusalCase{150, 299, kRangeTooShort},
             // Too short wins over a start before 150.
             RefusalCase{0, 149, kRangeTooShort},
             RefusalCase{100, 249, kRangeTooShort},
             RefusalCase{149, 300, kStartTooEarly},
             RefusalCase{0, 333000, kStartTooEarly},
             RefusalCase{600, 300, kStartNotBeforeStop},
             RefusalCase{4294967295u, 150, kStartNotBeforeStop},
         }) {
        const char* refusal = RangeRefusal(c.start, c.stop);
        // A null refusal means accepted. It is turned into an empty string first, since
        // std::string must not be built from null, and the comparison is then by content and not
        // by pointer.
        EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? std::string(c.refusal) : "")
            << c.start << ".." << c.stop;
    }
}

TEST(TestRange, Texts) {
    EXPECT_STREQ(kRangeTooShort, "Test must be at least 150 sectors");
    EXPECT_STREQ(kStartTooEarly, "Start must be at least\r\n150 sectors (00:02:02)");
    EXPECT_STREQ(kStartNotBeforeStop, "Start must be less than Stop");
}

struct TrimCase {
    uint32_t start, stop;
    bool postGapTest;
    uint8_t recordMode;
    std::optional<uint32_t> stopOut;
};

TEST(TestRange, TrimmedStopNeverEndsAtOrBeforeTheStart) {
    // Without the post-gap test 150 sectors come off the stop, and track-at-once takes 4 more:
    // 333000 - 154 = 332846. For 150..303 that gives 149, before the start, so there is no stop;
    // 305 gives 151, which is kept.
    for (const TrimCase& c : {
             TrimCase{150, 333000, true, kRecordDiscAtOnce, 333000},
             TrimCase{150, 333000, false, kRecordDiscAtOnce, 332850},
             TrimCase{150, 333000, false, kRecordTrackAtOnce, 332846},
             TrimCase{150, 333000, true, kRecordTrackAtOnce, 332996},
             // The shortest accepted range: trimming leaves nothing, or less than nothing.
             TrimCase{150, 300, false, kRecordDiscAtOnce, std::nullopt},
             TrimCase{150, 300, false, kRecordTrackAtOnce, std::nullopt},
             TrimCase{150, 303, false, kRecordTrackAtOnce, std::nullopt},
             TrimCase{150, 305, false, kRecordTrackAtOnce, 151},
             TrimCase{150, 300, true, kRecordTrackAtOnce, 296},
             TrimCase{150, 153, true, kRecordTrackAtOnce, std::nullopt},
         }) {
        EXPECT_EQ(TrimmedStop(c.start, c.stop, c.postGapTest, c.recordMode), c.stopOut)
            << c.start << ".." << c.stop << " postgap " << c.postGapTest << " mode "
            << int(c.recordMode);
    }
}

} // namespace
