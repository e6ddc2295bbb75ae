#pragma once
// A mutex known by name to the programs of one user: robust and process-shared, re-entrant for
// the thread that holds it. When its holder ends while holding it, the next waiter gets it and
// is told so (Abandoned). Like the shared memory it lives in, it exists while a live process
// holds it open; one left only by processes that ended starts afresh, unowned.
#include "Mutex.h"
#include "NamedSharedMemory.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rvk::sync {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() = default;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates (unowned) or opens the mutex name (apart from shared memory of the same name) in the
    // per-user folder dir (empty: default).
    bool Create(std::string_view name, const std::string& dir = {});
    void Close() { m_memory.Close(); }

    bool IsOpen() const { return m_memory.IsOpen(); }
    bool AlreadyExisted() const { return m_memory.AlreadyExisted(); }

    // Waits up to ms of program time (kInfinite: without end).
    LockResult Lock(uint32_t ms);
    bool Unlock();

private:
    NamedSharedMemory m_memory;
};

} // namespace rvk::sync
