#pragma once
// Timers, run by the user-interface thread's message loop, including every nested loop
// (WaitAndPumpMessages, modal dialogs, message boxes). Intervals are program time: with a
// time scale s an interval of ms fires every ms / s real milliseconds.
//
// Like the timers this stands in for, a timer may fire again while its own callback is still
// running, when that callback enters a nested loop. The layer does not prevent that re-entry;
// callers that must not be re-entered guard themselves (busy states).
//
// Timers are created and killed on the user-interface thread; elsewhere SetTimer returns 0.
#include <cstdint>
#include <functional>

#include "framework/WindowHandle.h"

namespace rvk::framework {

using TimerCallback = std::function<void(uintptr_t id)>;

// A timer without a window: calls callback(id) every ms. Returns the new timer's id (never 0),
// or 0 when it cannot be created.
uintptr_t SetTimer(uint32_t ms, TimerCallback callback);
bool KillTimer(uintptr_t id);

// A window timer: delivers WM_TIMER with wParam = id to the window every ms. Setting an id the
// window already uses restarts that timer with the new interval. Returns id, or 0 when the
// window does not exist or id is 0. The window's timers end with the window.
uintptr_t SetTimer(WindowHandle wnd, uintptr_t id, uint32_t ms);
bool KillTimer(WindowHandle wnd, uintptr_t id);

} // namespace rvk::framework
