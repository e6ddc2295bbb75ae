#pragma once
// A mutex that its owner may take again, and whose abandonment (the owning thread ended while
// holding it) hands it to the next waiter, who is told so.
#include <cstdint>
#include <pthread.h>

namespace rvk::sync {

enum class LockResult { Acquired, Abandoned, Timeout, Failed };

// A robust, re-entrant pthread mutex at m (shared between processes when shared is set), and
// its timed lock on the program clock; both mutex kinds here are built on them.
bool InitRobustMutex(pthread_mutex_t* m, bool shared);
LockResult LockRobustMutex(pthread_mutex_t* m, uint32_t ms);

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
