/*
 * Carries messages to a window by handle: posting and sending both check the handle first, then
 * Deliver looks the target up again when the message's turn comes.
 */
#include "framework/Messages.h"

#include "framework/Application.h"
#include "framework/MessageTarget.h"
#include "framework/UiDispatch.h"
#include "framework/WindowRegistry.h"

namespace rvk::framework {

namespace {

intptr_t Deliver(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Looked up at delivery: the window may have gone since the message was queued.
    MessageTarget* target = WindowRegistry::Instance().Find(wnd);
    return target != nullptr ? target->OnMessage(msg, wParam, lParam) : 0;
}

} // namespace

bool IsWindow(WindowHandle wnd) {
    return wnd && WindowRegistry::Instance().Contains(wnd);
}

bool PostMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow(wnd)) return false;
    // Captured by value, since delivery may come after this call has returned.
    return detail::RunOnUiThread([=] { Deliver(wnd, msg, wParam, lParam); });
}

intptr_t SendMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow(wnd)) return 0;
    // Called directly: waiting here for this same thread to handle the message would never end.
    if (Application::IsUiThread()) return Deliver(wnd, msg, wParam, lParam);
    intptr_t result = 0;
    detail::CallOnUiThread([=] { return Deliver(wnd, msg, wParam, lParam); }, result);
    return result;
}

} // namespace rvk::framework
