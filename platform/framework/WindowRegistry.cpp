/*
 * Maps handle numbers to window targets it does not own, with one mutex around each access.
 */
#include "framework/WindowRegistry.h"

namespace rvk::framework {

WindowRegistry& WindowRegistry::Instance() {
    static WindowRegistry registry;
    return registry;
}

WindowHandle WindowRegistry::Add(MessageTarget* target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counting starts at 1, so no window gets 0, the value of kNoWindow.
    WindowHandle wnd{m_next++};
    m_targets.emplace(wnd.value, target);
    return wnd;
}

void WindowRegistry::Remove(WindowHandle wnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_targets.erase(wnd.value);
}

bool WindowRegistry::Contains(WindowHandle wnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets.count(wnd.value) != 0;
}

MessageTarget* WindowRegistry::Find(WindowHandle wnd) const {
    // The lock guards the lookup, not the target's life after the return.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_targets.find(wnd.value);
    return it == m_targets.end() ? nullptr : it->second;
}

} // namespace rvk::framework
