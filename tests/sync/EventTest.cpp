/*
 * Checks a manual-reset event: once set it stays signalled through repeated waits until it is
 * reset. Waits end by a signal, by a timeout counted in program time, or as failed when the handle
 * is invalid.
 */
#include "sync/Event.h"
#include "sync/Clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace rvk::sync;

TEST(Event, ManualResetStaysSignalledUntilReset) {
    Event e;
    ASSERT_TRUE(e.Valid());
    EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
    EXPECT_TRUE(e.Set());
    EXPECT_TRUE(e.Set()); // twice is still one signalled state
    EXPECT_EQ(e.Wait(0), WaitResult::Signaled);
    EXPECT_EQ(e.Wait(10), WaitResult::Signaled);
    EXPECT_TRUE(e.Reset());
    EXPECT_FALSE(e.IsSignaled());
    EXPECT_TRUE(e.Reset()); // resetting a reset event is fine
    EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
}

TEST(Event, InitiallySignalled) {
    Event e(true);
    EXPECT_TRUE(e.IsSignaled());
}

TEST(Event, TimedWaitEndsOnTimeInProgramTime) {
    Event e;
    uint64_t t0 = NowMs();
    EXPECT_EQ(e.Wait(150), WaitResult::Timeout);
    uint64_t waited = NowMs() - t0;
    EXPECT_GE(waited, 150u);
    EXPECT_LT(waited, 1000u);
}

TEST(Event, SignalFromAnotherThreadWakesAnInfiniteWait) {
    Event e;
    std::thread t([&] {
        // The delay makes it likely that the main thread is already waiting when the signal comes.
        // The other order passes too, because the event stays signalled.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SetEventHandle(e.Handle());
    });
    EXPECT_EQ(e.Wait(kInfinite), WaitResult::Signaled);
    t.join();
}

TEST(Event, InvalidHandleFails) {
    EXPECT_EQ(WaitEventHandle(kNoEvent, 0), WaitResult::Failed);
    EXPECT_FALSE(SetEventHandle(kNoEvent));
    EXPECT_FALSE(ResetEventHandle(kNoEvent));
}
