/*
 * Keeps one list of test threads, guarded by g_lock, so that they can be stopped and waited for
 * together. Starting a worker lists it, and each use of the list first drops the ended ones.
 * Stopping waits on a copy, outside the lock.
 */
#include "TestWorkers.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "TestThreadBlock.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace {

std::mutex g_lock;
std::vector<std::shared_ptr<rvk::framework::WorkerThread>> g_workers;

// The caller holds g_lock.
void ForgetEnded() {
    g_workers.erase(std::remove_if(g_workers.begin(), g_workers.end(),
                                   [](const auto& w) { return !w || !w->IsRunning(); }),
                    g_workers.end());
}

} // namespace

void RegisterTestWorker(std::shared_ptr<rvk::framework::WorkerThread> worker) {
    std::lock_guard<std::mutex> guard(g_lock);
    ForgetEnded();
    if (worker) g_workers.push_back(std::move(worker));
}

std::shared_ptr<rvk::framework::WorkerThread> StartTestWorker(std::function<uint32_t()> body) {
    std::shared_ptr<rvk::framework::WorkerThread> worker =
        rvk::framework::WorkerThread::Start(std::move(body));
    if (worker) RegisterTestWorker(worker);
    return worker;
}

bool StopTestWorkers(uint32_t ms) {
    // Raised before the wait, and nothing here lowers it again.
    g_testThreadBlock.Abort = 1;
    std::vector<std::shared_ptr<rvk::framework::WorkerThread>> workers;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ForgetEnded();
        // The copy keeps the workers alive and leaves g_lock free during the wait.
        workers = g_workers;
    }
    rvk::sync::Clock& clock = rvk::sync::Clock::Instance();
    const uint64_t end = clock.Milliseconds() + ms;
    bool allEnded = true;
    for (const auto& worker : workers) {
        worker->RequestStop();
        const uint64_t now = clock.Milliseconds();
        // One deadline covers all: of 1000 ms, a first worker that takes 300 leaves the second
        // 700. Past it the rest is 0, not a wrapped unsigned number.
        const uint32_t left = now < end ? uint32_t(end - now) : 0;
        if (worker->Wait(left) != rvk::sync::WaitResult::Signaled) allEnded = false;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    ForgetEnded();
    return allEnded;
}

std::size_t RunningTestWorkers() {
    std::lock_guard<std::mutex> guard(g_lock);
    ForgetEnded();
    return g_workers.size();
}
