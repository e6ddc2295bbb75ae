#pragma once
// Manual-reset events. The handle is a file descriptor (an eventfd), so that it can cross into
// a hardware library as a plain integer and be signalled there without sharing any code.
#include <cstdint>

namespace rvk::sync {

using EventHandle = intptr_t;
inline constexpr EventHandle kNoEvent = -1;

enum class WaitResult { Signaled, Timeout, Failed };

// Free functions on a raw handle, for code that only has the handle.
bool SetEventHandle(EventHandle h);
bool ResetEventHandle(EventHandle h);
bool IsEventSignaled(EventHandle h);
// Waits up to ms of program time (kInfinite: without end).
WaitResult WaitEventHandle(EventHandle h, uint32_t ms);

class Event {
public:
    // A manual-reset event; Valid() tells whether it could be created.
    explicit Event(bool initiallySignaled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool Valid() const { return m_fd >= 0; }
    EventHandle Handle() const { return m_fd; }
    bool Set() { return SetEventHandle(m_fd); }
    bool Reset() { return ResetEventHandle(m_fd); }
    bool IsSignaled() const { return IsEventSignaled(m_fd); }
    WaitResult Wait(uint32_t ms) const { return WaitEventHandle(m_fd, ms); }

private:
    EventHandle m_fd;
};

} // namespace rvk::sync
