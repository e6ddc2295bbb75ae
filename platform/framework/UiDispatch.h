#pragma once
// Internal (Qt-free) hand-over of work to the user-interface thread, shared by messages,
// timers and message boxes.
#include <cstdint>
#include <functional>

namespace rvk::framework::detail {

// Queues fn to run on the user-interface thread in order of arrival. Returns false when no
// application runs. fn is destroyed without running when the application ends first.
bool RunOnUiThread(std::function<void()> fn);

// From another thread: runs fn on the user-interface thread and waits for it. Returns false,
// leaving result alone, when fn could not run (no application, or it ended first).
bool CallOnUiThread(std::function<intptr_t()> fn, intptr_t& result);

} // namespace rvk::framework::detail
