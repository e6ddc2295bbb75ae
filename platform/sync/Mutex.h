#pragma once
// A mutex that its owner may take again, and whose abandonment (the owning thread ended while
// holding it) hands it to the next waiter, who is told so.
#include <cstdint>
#include <pthread.h>

namespace rvk::sync {

enum class LockResult { Acquired, Abandoned, Timeout, Failed };

class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    bool Valid() const { return m_valid; }
    // Waits up to ms of program time (kInfinite: without end).
    LockResult Lock(uint32_t ms);
    bool Unlock();

private:
    pthread_mutex_t m_mutex;
    bool m_valid = false;
};

} // namespace rvk::sync
