/*
 * Checks that the sample ring lock nests on its holder's thread, and that after the inner guard is
 * gone a second thread's TryEnter still fails.
 */
#include "TestThreadBlock.h"

#include <gtest/gtest.h>
#include <thread>

TEST(SampleRing, LockIsReenteredByItsHolderAndExcludesOthers) {
    SampleRingGuard outer;
    {
        SampleRingGuard inner; // a handler inside a nested loop
        g_testThreadBlock.BatchCount = 3;
    }
    bool otherGotIt = true;
    std::thread other([&] {
        otherGotIt = SampleRingLock.TryEnter();
        if (otherGotIt) SampleRingLock.Leave();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
    g_testThreadBlock.BatchCount = 0;
}
