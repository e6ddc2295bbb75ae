#pragma once
// Internal: the live windows by handle. Handles count up and are never reused.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "framework/WindowHandle.h"

namespace rvk::framework {

class MessageTarget;

class WindowRegistry {
public:
    static WindowRegistry& Instance();

    WindowHandle Add(MessageTarget* target);
    void Remove(WindowHandle wnd);
    bool Contains(WindowHandle wnd) const;
    // The target, or null. Only the user-interface thread may use the pointer, since only
    // that thread destroys targets.
    MessageTarget* Find(WindowHandle wnd) const;

private:
    mutable std::mutex m_mutex;
    uint64_t m_next = 1;
    std::unordered_map<uint64_t, MessageTarget*> m_targets;
};

} // namespace rvk::framework
