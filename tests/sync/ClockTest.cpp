/*
 * Checks the process-wide clock whose scale makes program time run faster than real time: scaled
 * sleeps, readings across a scale change, and the conversion of poll timeouts. The tests change
 * the one shared instance, so each starts with a guard that puts the old scale back.
 */
#include "sync/Clock.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace rvk::sync;

namespace {
struct ScaleGuard {
    // Read when the guard is made, so the guard must stand before the first SetScale.
    double old = Clock::Instance().Scale();
    ~ScaleGuard() { Clock::Instance().SetScale(old); }
};
double RealMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}
} // namespace

TEST(Clock, ScaledSleepTakesProgramTimeButLessRealTime) {
    ScaleGuard guard;
    // At scale 20 a sleep of 2000 program ms takes about 100 real ms.
    Clock::Instance().SetScale(20);
    auto real0 = std::chrono::steady_clock::now();
    uint64_t program0 = NowMs();
    SleepMs(2000);
    uint64_t programElapsed = NowMs() - program0;
    EXPECT_GE(programElapsed, 2000u);
    EXPECT_LT(programElapsed, 3000u);
    EXPECT_LT(RealMs(real0), 1000.0);
}

TEST(Clock, ChangingTheScaleKeepsTimeContinuousAndMonotonic) {
    ScaleGuard guard;
    uint64_t before = NowMs();
    int64_t secondsBefore = NowSeconds();
    Clock::Instance().SetScale(1000);
    uint64_t after = NowMs();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 100u);
    SleepMs(5000);
    EXPECT_GE(NowSeconds() - secondsBefore, 5);
    Clock::Instance().SetScale(1);
    EXPECT_GE(NowMs(), after + 5000);
}

TEST(Clock, RejectsNonsenseScalesAndMapsInfinitePolls) {
    ScaleGuard guard;
    Clock::Instance().SetScale(2);
    Clock::Instance().SetScale(0);
    Clock::Instance().SetScale(-3);
    EXPECT_EQ(Clock::Instance().Scale(), 2);
    EXPECT_EQ(Clock::Instance().RealPollTimeout(kInfinite), -1);
    // 1001 / 2 is 500.5, rounded up so that the poll doesn't end early.
    EXPECT_EQ(Clock::Instance().RealPollTimeout(1001), 501);
}
