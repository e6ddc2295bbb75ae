/*
 * Checks the recursive mutex between threads of one process: repeated locking by the owner,
 * timeouts for others, takeover from a thread that ended while holding it, and mutual exclusion
 * under load.
 */
#include "sync/Mutex.h"
#include "sync/Clock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace rvk::sync;

TEST(RecursiveMutex, OwnerMayLockAgain) {
    RecursiveMutex m;
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(m.Lock(kInfinite), LockResult::Acquired);
    EXPECT_EQ(m.Lock(0), LockResult::Acquired);
    // Two locks need two unlocks; the third finds nothing held and fails.
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock()); // not held any more
}

TEST(RecursiveMutex, OtherThreadTimesOutWhileHeldAndGetsItAfterRelease) {
    RecursiveMutex m;
    ASSERT_EQ(m.Lock(kInfinite), LockResult::Acquired);
    LockResult whileHeld{};
    std::thread t([&] { whileHeld = m.Lock(50); });
    t.join();
    EXPECT_EQ(whileHeld, LockResult::Timeout);
    m.Unlock();
    LockResult afterRelease{};
    std::thread t2([&] {
        afterRelease = m.Lock(1000);
        if (afterRelease == LockResult::Acquired) m.Unlock();
    });
    t2.join();
    EXPECT_EQ(afterRelease, LockResult::Acquired);
}

TEST(RecursiveMutex, WaitOnAMutexWhoseOwnerDiedSucceedsAsAbandoned) {
    RecursiveMutex m;
    std::thread owner([&] { ASSERT_EQ(m.Lock(kInfinite), LockResult::Acquired); });
    owner.join(); // ends holding it
    EXPECT_EQ(m.Lock(1000), LockResult::Abandoned);
    EXPECT_TRUE(m.Unlock());
    // Abandoned is reported once: after the new owner unlocks, the next lock is a plain Acquired.
    EXPECT_EQ(m.Lock(0), LockResult::Acquired);
    m.Unlock();
}

TEST(RecursiveMutex, SerialisesTwoThreads) {
    RecursiveMutex m;
    int counter = 0;
    std::atomic<bool> overlap{false};
    std::atomic<int> inside{0};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            m.Lock(kInfinite);
            // fetch_add gives the count before the addition, so anything but 0 means the other
            // thread is inside too. The plain int counter would also lose steps then and miss 2 *
            // 2000 = 4000.
            if (inside.fetch_add(1) != 0) overlap = true;
            ++counter;
            inside.fetch_sub(1);
            m.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 4000);
    EXPECT_FALSE(overlap);
}
