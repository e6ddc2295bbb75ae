/*
 * Runs one drive's commands on a dedicated thread fed by a queue. Post and the destructor change
 * the queue and the stop flag under m_mutex, then wake the thread. The lock is released before a
 * command runs, so Post does not wait for the drive. The completion callback runs on the worker
 * thread, after the command has returned.
 */
#include "DriveWorker.h"

#include "trace/ScsiOpcodeName.h"
#include "trace/Trace.h"

#include <chrono>

namespace rvk::aspi::sgio {

DriveWorker::DriveWorker(std::string name, std::shared_ptr<ScsiLink> link, Completion done)
    : m_name(std::move(name)), m_link(std::move(link)), m_done(std::move(done)),
      m_thread([this] { Run(); }) {}

// The join waits for a command already running and its callback, so destruction can take as long
// as that command.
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
            // Tested before the queue, so a stop wins over requests still waiting.
            if (m_stop) return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // One aborted while it waited in the queue never reaches the drive.
        if (request->abandoned.load()) continue;
        // An abort that comes after the check above does not stop the command here; the callback
        // still gets its outcome.
        SgioOutcome outcome = Execute(request->command);
        m_done(*request, outcome);
    }
}

SgioOutcome DriveWorker::Execute(ScsiCommand& command) {
    const auto start = std::chrono::steady_clock::now();
    SgioOutcome outcome = m_link->Execute(command);
    if (rvk::trace::Enabled()) {
        const std::string elapsed = rvk::trace::ElapsedSince(start);
        rvk::trace::Write(rvk::trace::Format("sgio %s %s: %s %s", m_name.c_str(),
                                             rvk::trace::ScsiOpcodeName(command.cdb[0]).c_str(),
                                             DescribeOutcome(outcome).c_str(), elapsed.c_str()));
    }
    return outcome;
}

} // namespace rvk::aspi::sgio
