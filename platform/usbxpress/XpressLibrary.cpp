/*
 * Does the part of each call that does not depend on the device: it checks arguments, turns a
 * handle into its session, takes the locks and calls a hook of the derived class. The shared
 * pointer from the handle table keeps a session alive while a call uses it, even if Close removes
 * the handle meanwhile. m_lock is released before a session's lock is taken, so a long transfer
 * does not hold up SetTimeouts or other handles.
 */
#include "usbxpress/XpressLibrary.h"

namespace rvk::usbxpress {

SI_STATUS XpressLibrary::GetNumDevices(uint32_t* count) {
    if (!count) return SI_INVALID_PARAMETER;
    return CountDevices(*count);
}

SI_STATUS XpressLibrary::GetProductString(uint32_t index, char* text, uint32_t selector) {
    if (!text || (selector != SI_RETURN_SERIAL_NUMBER && selector != SI_RETURN_DESCRIPTION))
        return SI_INVALID_PARAMETER;
    return ProductString(index, selector == SI_RETURN_SERIAL_NUMBER, text);
}

SI_STATUS XpressLibrary::Open(uint32_t index, SI_HANDLE* handle) {
    if (!handle) return SI_INVALID_PARAMETER;
    *handle = nullptr;
    // Reported if the hook returns null without setting a status.
    SI_STATUS status = SI_DEVICE_NOT_FOUND;
    auto session = OpenDevice(index, status);
    if (!session) return status;
    *handle = m_handles.Add(std::move(session));
    return SI_SUCCESS;
}

SI_STATUS XpressLibrary::Close(SI_HANDLE handle) {
    // Removing the handle first lets just one of two concurrent closes get the session; the other
    // gets SI_INVALID_HANDLE.
    auto session = m_handles.Remove(handle);
    if (!session) return SI_INVALID_HANDLE;
    // Waits for a call already running on the session. Being declared after session, the guard
    // unlocks before the last reference can destroy the mutex.
    std::lock_guard guard(session->lock);
    CloseDevice(*session);
    return SI_SUCCESS;
}

SI_STATUS XpressLibrary::Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!buffer || !bytesRead) return SI_INVALID_PARAMETER;
    *bytesRead = 0;
    if (size == 0 || size > SI_MAX_TRANSFER) return SI_INVALID_REQUEST_LENGTH;
    // A copy is taken, so a change of the time-outs applies from the next read on.
    uint32_t timeout;
    {
        std::lock_guard guard(m_lock);
        timeout = m_timeouts.readMs;
    }
    std::lock_guard guard(session->lock);
    return ReadDevice(*session, static_cast<uint8_t*>(buffer), size, timeout, *bytesRead);
}

SI_STATUS XpressLibrary::Write(SI_HANDLE handle, const void* buffer, uint32_t size,
                               uint32_t* written) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!buffer || !written) return SI_INVALID_PARAMETER;
    *written = 0;
    // 65536 bytes pass, 65537 do not; the count is already zero when the size is refused.
    if (size == 0 || size > SI_MAX_TRANSFER) return SI_INVALID_REQUEST_LENGTH;
    uint32_t timeout;
    {
        std::lock_guard guard(m_lock);
        timeout = m_timeouts.writeMs;
    }
    std::lock_guard guard(session->lock);
    return WriteDevice(*session, static_cast<const uint8_t*>(buffer), size, timeout, *written);
}

SI_STATUS XpressLibrary::FlushBuffers(SI_HANDLE handle, uint8_t transmit, uint8_t receive) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    std::lock_guard guard(session->lock);
    return FlushDevice(*session, transmit != 0, receive != 0);
}

SI_STATUS XpressLibrary::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    std::lock_guard guard(m_lock);
    m_timeouts = {readMs, writeMs};
    return SI_SUCCESS;
}

SI_STATUS XpressLibrary::CheckRXQueue(SI_HANDLE handle, uint32_t* bytes, uint32_t* status) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!bytes || !status) return SI_INVALID_PARAMETER;
    std::lock_guard guard(session->lock);
    uint32_t queued = 0;
    SI_STATUS result = QueuedBytes(*session, queued);
    // On failure both outputs keep their earlier values.
    if (result != SI_SUCCESS) return result;
    *bytes = queued;
    *status = queued ? SI_RX_READY : SI_RX_EMPTY;
    return SI_SUCCESS;
}

} // namespace rvk::usbxpress
