#include "framework/UiDispatch.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace rvk::framework::detail {

namespace {

struct Reply {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    intptr_t result = 0;

    void Finish(bool hasRun, intptr_t value) {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished) return;
        ran = hasRun;
        result = value;
        finished = true;
        done.notify_all();
    }
};

// Held only by the copies of the queued call: when the last one goes, whether it ran or was
// discarded, the waiting thread is released.
struct Guard {
    std::shared_ptr<Reply> reply;
    ~Guard() { reply->Finish(false, 0); }
};

} // namespace

bool CallOnUiThread(std::function<intptr_t()> fn, intptr_t& result) {
    auto reply = std::make_shared<Reply>();
    auto guard = std::make_shared<Guard>();
    guard->reply = reply;
    bool queued = RunOnUiThread([guard, fn = std::move(fn)] { guard->reply->Finish(true, fn()); });
    guard.reset();
    if (!queued) return false;
    std::unique_lock<std::mutex> lock(reply->mutex);
    reply->done.wait(lock, [&] { return reply->finished; });
    if (reply->ran) result = reply->result;
    return reply->ran;
}

} // namespace rvk::framework::detail
