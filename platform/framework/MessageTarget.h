#pragma once
// The base of everything that receives window messages. Constructing one gives it a fresh
// WindowHandle; destroying it retires the handle, kills its timers and makes messages still
// queued for it disappear. Create, use and destroy targets on the user-interface thread; other
// threads reach them only through PostMessage and SendMessage with the handle.
#include <cstdint>

#include "framework/WindowHandle.h"

namespace rvk::framework {

class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    WindowHandle GetSafeHwnd() const { return m_handle; }

    // Called on the user-interface thread for every posted or sent message and for WM_TIMER
    // (wParam = timer id). The result is what SendMessage returns.
    virtual intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

private:
    WindowHandle m_handle;
};

} // namespace rvk::framework
