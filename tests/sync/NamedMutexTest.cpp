/*
 * Checks a mutex shared by name and folder between processes as well as threads. Child processes
 * open the same name with an object of their own, report through Send and wait in Receive, which
 * fixes the order of steps on both sides. The tests cover nested locking, a holder that is killed,
 * a holder that ends with nobody else attached, and use of a mutex that was never created.
 */
#include "sync/NamedMutex.h"

#include "ChildProcess.h"
#include "TempFolder.h"
#include "sync/Clock.h"

#include <gtest/gtest.h>
#include <thread>

using namespace rvk::sync;
using rvk::test::ChildProcess;
using rvk::test::TempFolder;

namespace {

class NamedMutexTest : public ::testing::Test {
protected:
    TempFolder dir;
};

TEST_F(NamedMutexTest, ReentrantForItsThreadAndExclusiveBetweenProcesses) {
    NamedMutex m;
    ASSERT_TRUE(m.Create("LoaderMutex", dir.Path()));
    EXPECT_FALSE(m.AlreadyExisted());
    ASSERT_EQ(m.Lock(kInfinite), LockResult::Acquired);
    ASSERT_EQ(m.Lock(0), LockResult::Acquired);

    LockResult otherThread{};
    std::thread([&] { otherThread = m.Lock(20); }).join();
    EXPECT_EQ(otherThread, LockResult::Timeout);

    ChildProcess other([&](ChildProcess& self) {
        NamedMutex mine;
        if (!mine.Create("LoaderMutex", dir.Path()) || !mine.AlreadyExisted()) return 1;
        // This attempt ends before the parent unlocks, because the parent first waits for its
        // result.
        self.Send(static_cast<int32_t>(mine.Lock(20)));
        self.Receive(); // released by the parent
        LockResult r = mine.Lock(kInfinite);
        mine.Unlock();
        return static_cast<int>(r);
    });
    EXPECT_EQ(other.Receive(), static_cast<int32_t>(LockResult::Timeout));
    // The mutex was locked twice, so this unlock only lowers the depth from 2 to 1.
    EXPECT_TRUE(m.Unlock());
    // Still held once: the other process must still wait.
    LockResult stillHeld{};
    std::thread([&] { stillHeld = m.Lock(20); }).join();
    EXPECT_EQ(stillHeld, LockResult::Timeout);
    EXPECT_TRUE(m.Unlock());
    // Sent after the last unlock. The child can then lock, and its result comes back as its exit
    // code.
    other.Send(1);
    EXPECT_EQ(other.Wait(), static_cast<int>(LockResult::Acquired));
    EXPECT_FALSE(m.Unlock()); // not the owner
}

TEST_F(NamedMutexTest, WaiterGetsTheMutexOfAKilledHolderAsAbandoned) {
    NamedMutex m;
    ASSERT_TRUE(m.Create("LoaderMutex", dir.Path()));
    ChildProcess holder([&](ChildProcess& self) {
        NamedMutex mine;
        if (!mine.Create("LoaderMutex", dir.Path())) return 1;
        if (mine.Lock(kInfinite) != LockResult::Acquired) return 2;
        self.Send(1);
        for (;;)
            pause();
    });
    ASSERT_EQ(holder.Receive(), 1);
    EXPECT_EQ(m.Lock(0), LockResult::Timeout);
    EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
    // This object had the mutex open throughout, so the state left by the dead holder survives and
    // is reported as Abandoned.
    EXPECT_EQ(m.Lock(kInfinite), LockResult::Abandoned);
    EXPECT_EQ(m.Lock(0), LockResult::Acquired); // re-entrant after the takeover too
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(m.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(m.Unlock());
}

TEST_F(NamedMutexTest, OneLeftHeldByAProcessThatEndedAloneStartsUnowned) {
    ChildProcess holder([&](ChildProcess&) {
        NamedMutex mine;
        if (!mine.Create("LoaderMutex", dir.Path())) return 1;
        if (mine.Lock(kInfinite) != LockResult::Acquired) return 2;
        _exit(0); // ends holding it, as its last holder
    });
    // The holder must be gone before Create below. With no other holder left, the name counts as
    // new and the lock is Acquired, not Abandoned.
    ASSERT_EQ(holder.Wait(), 0);
    NamedMutex m;
    ASSERT_TRUE(m.Create("LoaderMutex", dir.Path()));
    EXPECT_FALSE(m.AlreadyExisted());
    EXPECT_EQ(m.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(m.Unlock());
}

TEST_F(NamedMutexTest, ClosedMutexFails) {
    NamedMutex m;
    EXPECT_EQ(m.Lock(0), LockResult::Failed);
    EXPECT_FALSE(m.Unlock());
    EXPECT_FALSE(m.Create("LoaderMutex", dir.Path() + "/missing/deeper"));
}

} // namespace
