#pragma once
#include <cstdint>
#include <functional>

namespace rvk::framework {

// Waits ms of program time while the user-interface thread goes on dispatching messages,
// timers and events. Between events the thread sleeps until the next event or the end of the
// wait rather than polling. Called on another thread it only sleeps ms of program time.
void WaitAndPumpMessages(uint32_t ms);
// Dispatches messages as WaitAndPumpMessages does until done() is true or maxMs of program
// time have passed; the last answer of done().
bool WaitAndPumpUntil(const std::function<bool()>& done, uint32_t maxMs);
// How many pumped waits (WaitAndPumpMessages, RunAndPumpMessages) the user-interface thread
// is inside now.
int PumpedWaitDepth();

// Runs work on a helper thread while the user-interface thread goes on dispatching messages,
// timers and events; returns when work has ended. Called on another thread it runs work there.
void RunAndPumpMessages(const std::function<void()>& work);

} // namespace rvk::framework
