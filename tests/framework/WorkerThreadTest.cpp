/*
 * Starts worker threads and follows them through the shared handle that Start returns: exit code,
 * running state, stop request and waiting. The bodies use locals of the test by reference, so each
 * test waits for its thread before those locals go.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "FrameworkFixture.h"
#include "framework/WorkerThread.h"
#include "sync/Event.h"

using namespace rvk::framework;
using rvk::sync::WaitResult;

namespace {

using WorkerThreadTest = FrameworkTest;

TEST_F(WorkerThreadTest, ExitCodeIsStillActiveUntilTheBodyReturns) {
    // None of these codes equals STILL_ACTIVE, so a running thread and a finished one can be told
    // apart in every round.
    for (uint32_t code : {0u, 1u, 0x30000u}) {
        rvk::sync::Event release;
        auto worker = WorkerThread::Start([&] {
            release.Wait(rvk::sync::kInfinite);
            return code;
        });
        ASSERT_TRUE(worker);
        EXPECT_EQ(worker->GetExitCode(), STILL_ACTIVE);
        // The body is blocked on the event until Set, so this wait has to time out.
        EXPECT_EQ(worker->Wait(50), WaitResult::Timeout);
        EXPECT_TRUE(worker->IsRunning());
        release.Set();
        EXPECT_EQ(worker->Wait(rvk::sync::kInfinite), WaitResult::Signaled);
        EXPECT_EQ(worker->GetExitCode(), code);
        EXPECT_FALSE(worker->IsRunning());
    }
}

TEST_F(WorkerThreadTest, TerminateOnlyAsksTheThreadToStop) {
    // The body may run before Start has returned the handle, so it polls until the pointer is
    // published here. Atomics are needed because both threads touch these values.
    std::atomic<WorkerThread*> self{nullptr};
    std::atomic<bool> afterRequest{false};
    auto worker = WorkerThread::Start([&]() -> uint32_t {
        while (self.load() == nullptr || !self.load()->StopRequested())
            rvk::sync::SleepMs(5);
        afterRequest = true; // still running its own code after the request
        return 7;
    });
    ASSERT_TRUE(worker);
    self = worker.get();
    EXPECT_FALSE(worker->StopRequested());
    EXPECT_FALSE(worker->Terminate()); // forced termination is refused
    EXPECT_TRUE(worker->StopRequested());
    EXPECT_EQ(worker->Wait(rvk::sync::kInfinite), WaitResult::Signaled);
    EXPECT_TRUE(afterRequest);
    EXPECT_EQ(worker->GetExitCode(), 7u);
}

TEST_F(WorkerThreadTest, AHandleKeptElsewhereOutlivesTheStarter) {
    std::shared_ptr<WorkerThread> kept;
    {
        auto worker = WorkerThread::Start([] { return 5u; });
        ASSERT_TRUE(worker);
        kept = worker;
    }
    EXPECT_EQ(kept->Wait(rvk::sync::kInfinite), WaitResult::Signaled);
    EXPECT_EQ(kept->GetExitCode(), 5u);
    // An empty body starts no thread and gives an empty handle.
    EXPECT_FALSE(WorkerThread::Start({}));
}

} // namespace
