#pragma once
// Internal: the timers of the user-interface thread, behind the functions of Timers.h.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "framework/Timers.h"

namespace rvk::framework {

class TimerTable {
public:
    static TimerTable& Instance();

    uintptr_t SetWindowless(uint32_t ms, TimerCallback callback);
    bool KillWindowless(uintptr_t id);
    uintptr_t SetForWindow(WindowHandle wnd, uintptr_t id, uint32_t ms);
    bool KillForWindow(WindowHandle wnd, uintptr_t id);
    void KillWindowTimers(WindowHandle wnd);
    // Drops every timer; the application does it before the toolkit goes.
    void Clear();

private:
    struct Entry;
    TimerTable();
    ~TimerTable();
    uint64_t Add(WindowHandle wnd, uintptr_t id, uint32_t ms, TimerCallback callback);
    void Expired(uint64_t key);
    void Fire(uint64_t key);

    uint64_t m_nextKey = 1;
    uintptr_t m_nextWindowlessId = 1;
    std::map<uint64_t, std::unique_ptr<Entry>> m_entries;
    // (window, id) -> key; windowless timers use window 0.
    std::map<std::pair<uint64_t, uintptr_t>, uint64_t> m_byId;
};

} // namespace rvk::framework
