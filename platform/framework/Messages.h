#pragma once
// Posted and sent messages between threads and windows.
#include <cstdint>

#include "framework/WindowHandle.h"

namespace rvk::framework {

inline constexpr uint32_t WM_COMMAND = 0x0111; // wParam: the command id
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// True while the window exists.
bool IsWindow(WindowHandle wnd);

// Queues the message for the window's OnMessage on the user-interface thread; callable from
// any thread. Messages posted by one thread arrive in the order posted. Returns false (and
// nothing is queued) when the window does not exist or no Application runs; a message whose
// window is destroyed before it is delivered is dropped.
bool PostMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// On the user-interface thread: calls OnMessage directly. From another thread: blocks until
// the user-interface thread has handled the message and returns its result. Returns 0 when
// the window does not exist (or is destroyed before the message is handled). A worker that
// sends while the user-interface thread waits for that worker deadlocks, as it would with the
// framework this stands in for.
intptr_t SendMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

} // namespace rvk::framework
