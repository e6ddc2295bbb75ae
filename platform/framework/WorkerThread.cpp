#include "framework/WorkerThread.h"

#include <system_error>

namespace rvk::framework {

std::shared_ptr<WorkerThread> WorkerThread::Start(Body body) {
    if (!body) return nullptr;
    std::shared_ptr<WorkerThread> worker(new WorkerThread());
    if (!worker->m_done.Valid()) return nullptr;
    WorkerThread* self = worker.get();
    try {
        // The thread refers to the object, which waits for the thread before it goes.
        worker->m_thread = std::thread([self, body = std::move(body)] {
            self->m_exitCode.store(body());
            self->m_done.Set();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return worker;
}

WorkerThread::~WorkerThread() {
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // the last handle went with the thread itself; it is ending
        else
            m_thread.join();
    }
}

uint32_t WorkerThread::GetExitCode() const {
    return m_exitCode.load();
}

sync::WaitResult WorkerThread::Wait(uint32_t ms) const {
    return m_done.Wait(ms);
}

bool WorkerThread::Terminate() {
    RequestStop();
    return false;
}

} // namespace rvk::framework
