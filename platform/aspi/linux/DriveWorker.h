#pragma once
// The thread that runs one drive's requests in the order they were sent. Requests of one drive
// are serial anyway; a drive that hangs holds up only its own worker.
#include "PendingRequest.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rvk::aspi::sgio {

class DriveWorker {
public:
    using Completion = std::function<void(PendingRequest&, const SgioOutcome&)>;

    // name is the drive's for the trace.
    DriveWorker(std::string name, std::shared_ptr<ScsiLink> link, Completion done);
    // Asks the thread to stop and joins it; requests still queued are dropped untouched.
    ~DriveWorker();
    DriveWorker(const DriveWorker&) = delete;
    DriveWorker& operator=(const DriveWorker&) = delete;

    void Post(std::shared_ptr<PendingRequest> request);

private:
    void Run();
    SgioOutcome Execute(ScsiCommand& command);

    std::string m_name;
    std::shared_ptr<ScsiLink> m_link;
    Completion m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<PendingRequest>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace rvk::aspi::sgio
