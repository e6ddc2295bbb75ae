/*
 * Runs repeating timers for windows and for plain callbacks out of one table. One map owns the
 * timers by a key that is not reused, and a second finds that key from window and id. A timeout
 * queues a call on the user-interface thread, which then sends WM_TIMER or runs the callback. What
 * is queued is the key and not a pointer, so a tick left over from a killed or replaced timer
 * finds no entry and is dropped.
 */
#include "framework/TimerTable.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/Application.h"
#include "framework/MessageTarget.h"
#include "framework/Messages.h"
#include "framework/UiDispatch.h"
#include "framework/WindowRegistry.h"
#include "sync/Clock.h"

namespace rvk::framework {

struct TimerTable::Entry {
    WindowHandle wnd;
    uintptr_t id = 0;
    TimerCallback callback;
    std::unique_ptr<QTimer> timer;
    // A tick is queued and not yet delivered; further ticks merge into it, as timer messages
    // do, so a slow callback never builds a backlog.
    bool pending = false;
};

TimerTable& TimerTable::Instance() {
    static TimerTable table;
    return table;
}

TimerTable::TimerTable() = default;
TimerTable::~TimerTable() = default;

uint64_t TimerTable::Add(WindowHandle wnd, uintptr_t id, uint32_t ms, TimerCallback callback) {
    auto entry = std::make_unique<Entry>();
    entry->wnd = wnd;
    entry->id = id;
    entry->callback = std::move(callback);
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setTimerType(Qt::PreciseTimer);
    // The cast cuts off fractions, so half a millisecond is added to round to the nearest: 10.6 ms
    // becomes 11 and 10.4 ms becomes 10.
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
        sync::Clock::Instance().ToReal(ms) + std::chrono::microseconds(500));
    // An interval of 0 would make the timer fire on every pass of the event loop.
    entry->timer->setInterval(std::max(real, std::chrono::milliseconds(1)));
    uint64_t key = m_nextKey++;
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, key] { Expired(key); });
    entry->timer->start();
    m_byId[{wnd.value, id}] = key;
    m_entries.emplace(key, std::move(entry));
    return key;
}

void TimerTable::Expired(uint64_t key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second->pending) return;
    // Delivered as a queued call, not from inside the toolkit's timer dispatch, which would
    // refuse to run this timer again while its callback is in a nested loop.
    it->second->pending = true;
    detail::RunOnUiThread([this, key] { Fire(key); });
}

void TimerTable::Fire(uint64_t key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return; // killed after the tick was queued
    Entry& entry = *it->second;
    // Cleared before delivery, so the timer keeps ticking while its callback sits in a nested
    // loop, and because the entry may be gone afterwards.
    entry.pending = false;
    if (entry.wnd) {
        WindowHandle wnd = entry.wnd;
        uintptr_t id = entry.id;
        // A window no longer registered simply misses the tick. The entry is not touched after the
        // call, since the window may kill this timer while handling it.
        if (MessageTarget* target = WindowRegistry::Instance().Find(wnd))
            target->OnMessage(WM_TIMER, id, 0);
        return;
    }
    // A copy: the callback may kill its own timer.
    TimerCallback callback = entry.callback;
    callback(entry.id);
}

uintptr_t TimerTable::SetWindowless(uint32_t ms, TimerCallback callback) {
    // Zero is the failure value for callers.
    if (!Application::IsUiThread() || !callback) return 0;
    uintptr_t id = m_nextWindowlessId++;
    Add(kNoWindow, id, ms, std::move(callback));
    return id;
}

bool TimerTable::KillWindowless(uintptr_t id) {
    return KillForWindow(kNoWindow, id);
}

uintptr_t TimerTable::SetForWindow(WindowHandle wnd, uintptr_t id, uint32_t ms) {
    if (!Application::IsUiThread() || id == 0 || !IsWindow(wnd)) return 0;
    // Setting an id that already runs replaces its timer and starts the interval afresh; a tick
    // queued for the old one is lost with it.
    KillForWindow(wnd, id);
    Add(wnd, id, ms, {});
    return id;
}

bool TimerTable::KillForWindow(WindowHandle wnd, uintptr_t id) {
    if (!Application::IsUiThread()) return false;
    auto it = m_byId.find({wnd.value, id});
    if (it == m_byId.end()) return false;
    // Goes first because the key is read through the iterator that the next line invalidates.
    // Destroying the entry also stops its timer.
    m_entries.erase(it->second);
    m_byId.erase(it);
    return true;
}

void TimerTable::KillWindowTimers(WindowHandle wnd) {
    // The ids are gathered first, as each kill erases from the map that this loop walks.
    std::vector<uintptr_t> ids;
    for (const auto& [windowAndId, key] : m_byId)
        if (windowAndId.first == wnd.value) ids.push_back(windowAndId.second);
    for (uintptr_t id : ids)
        KillForWindow(wnd, id);
}

// The key counter runs on, so ticks still queued cannot match a timer added later.
void TimerTable::Clear() {
    m_byId.clear();
    m_entries.clear();
}

uintptr_t SetTimer(uint32_t ms, TimerCallback callback) {
    return TimerTable::Instance().SetWindowless(ms, std::move(callback));
}

bool KillTimer(uintptr_t id) {
    return TimerTable::Instance().KillWindowless(id);
}

uintptr_t SetTimer(WindowHandle wnd, uintptr_t id, uint32_t ms) {
    return TimerTable::Instance().SetForWindow(wnd, id, ms);
}

bool KillTimer(WindowHandle wnd, uintptr_t id) {
    return TimerTable::Instance().KillForWindow(wnd, id);
}

} // namespace rvk::framework
