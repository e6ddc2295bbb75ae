#pragma once
// The open handles of a module library. A handle is only ever looked up here, so a closed or
// made-up handle is refused instead of followed.
#include "usbxpress/SiUsbXp.h"

#include <map>
#include <memory>
#include <mutex>

namespace rvk::usbxpress {

template <class Session> class HandleTable {
public:
    SI_HANDLE Add(std::shared_ptr<Session> session) {
        std::lock_guard guard(m_lock);
        SI_HANDLE handle = reinterpret_cast<SI_HANDLE>(++m_last);
        m_open[handle] = std::move(session);
        return handle;
    }
    // Null when the handle is not open.
    std::shared_ptr<Session> Find(SI_HANDLE handle) {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(handle);
        return it == m_open.end() ? nullptr : it->second;
    }
    // The session, now no longer reachable by its handle; null when it was not open.
    std::shared_ptr<Session> Remove(SI_HANDLE handle) {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(handle);
        if (it == m_open.end()) return nullptr;
        auto session = std::move(it->second);
        m_open.erase(it);
        return session;
    }

private:
    std::mutex m_lock;
    uintptr_t m_last = 0; // handles are never reused
    std::map<SI_HANDLE, std::shared_ptr<Session>> m_open;
};

// The time-outs, shared by every handle of a library.
struct Timeouts {
    uint32_t readMs = SI_INFINITE;
    uint32_t writeMs = SI_INFINITE;
};

} // namespace rvk::usbxpress
