#pragma once
#include <cstdint>

namespace rvk::framework {

// Waits ms of program time while the user-interface thread goes on dispatching messages,
// timers and events. Between events the thread sleeps until the next event or the end of the
// wait rather than polling. Called on another thread it only sleeps ms of program time.
void WaitAndPumpMessages(uint32_t ms);

} // namespace rvk::framework
