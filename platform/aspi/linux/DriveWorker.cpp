#include "DriveWorker.h"

namespace rvk::aspi::sgio {

DriveWorker::DriveWorker(std::shared_ptr<ScsiLink> link, Completion done)
    : m_link(std::move(link)), m_done(std::move(done)), m_thread([this] { Run(); }) {}

DriveWorker::~DriveWorker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DriveWorker::Post(std::shared_ptr<PendingRequest> request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_one();
}

void DriveWorker::Run() {
    for (;;) {
        std::shared_ptr<PendingRequest> request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // One aborted while it waited in the queue never reaches the drive.
        if (request->abandoned.load()) continue;
        SgioOutcome outcome = m_link->Execute(request->command);
        m_done(*request, outcome);
    }
}

} // namespace rvk::aspi::sgio
