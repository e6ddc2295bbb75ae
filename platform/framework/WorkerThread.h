#pragma once
// A worker thread with an exit code. Threads are never killed: Terminate only asks the
// thread to stop (StopRequested) and the thread must notice it; destruction waits for the
// thread to end.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "sync/Event.h"

namespace rvk::framework {

inline constexpr uint32_t STILL_ACTIVE = 259;

class WorkerThread {
public:
    using Body = std::function<uint32_t()>;

    // Starts body on a new thread; null when the thread cannot be started. The shared pointer
    // may be copied to keep the thread's handle (its exit code) around.
    static std::shared_ptr<WorkerThread> Start(Body body);

    ~WorkerThread(); // waits for the thread to end
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // STILL_ACTIVE while running, then the value body returned.
    uint32_t GetExitCode() const;
    bool IsRunning() const { return !m_done.IsSignaled(); }
    // Waits up to ms of program time (rvk::sync::kInfinite: without end) for the end.
    sync::WaitResult Wait(uint32_t ms) const;

    // Forced termination is not supported: this only sets the stop request and returns false.
    bool Terminate();
    void RequestStop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(); }

    std::thread::id ThreadId() const { return m_thread.get_id(); }

private:
    WorkerThread() = default;
    std::atomic<uint32_t> m_exitCode{STILL_ACTIVE};
    std::atomic<bool> m_stop{false};
    sync::Event m_done;
    std::thread m_thread;
};

} // namespace rvk::framework
