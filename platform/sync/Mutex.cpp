/*
 * Sets up robust recursive pthread mutexes and turns the outcome of locking them into a
 * LockResult. RecursiveMutex keeps one inside itself, while the free functions also serve a mutex
 * placed in shared memory.
 */
#include "Mutex.h"

#include "Clock.h"

#include <cerrno>
#include <ctime>

namespace rvk::sync {

bool InitRobustMutex(pthread_mutex_t* m, bool shared) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              (!shared || pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0) &&
              pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

LockResult LockRobustMutex(pthread_mutex_t* m, uint32_t ms) {
    int rc;
    if (ms == kInfinite) {
        rc = pthread_mutex_lock(m);
    } else {
        // pthread_mutex_timedlock takes an absolute CLOCK_REALTIME time, so the wait in
        // nanoseconds is added to now. With 700000000 in tv_nsec, a wait of 1500000000 adds 1 s
        // and leaves 1200000000 ns, which carries to 2 s and 200000000 ns.
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        auto real = Clock::Instance().ToReal(ms).count();
        deadline.tv_sec += real / 1000000000;
        deadline.tv_nsec += real % 1000000000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        rc = pthread_mutex_timedlock(m, &deadline);
    }
    switch (rc) {
    case 0:
        return LockResult::Acquired;
    case EOWNERDEAD:
        // Without this call the next unlock would make the mutex permanently unusable. After
        // Abandoned the caller owns the mutex and must unlock it.
        pthread_mutex_consistent(m);
        return LockResult::Abandoned;
    case ETIMEDOUT:
        return LockResult::Timeout;
    default:
        return LockResult::Failed;
    }
}

RecursiveMutex::RecursiveMutex() : m_valid(InitRobustMutex(&m_mutex, false)) {}

RecursiveMutex::~RecursiveMutex() {
    if (m_valid) pthread_mutex_destroy(&m_mutex);
}

LockResult RecursiveMutex::Lock(uint32_t ms) {
    return m_valid ? LockRobustMutex(&m_mutex, ms) : LockResult::Failed;
}

bool RecursiveMutex::Unlock() {
    return m_valid && pthread_mutex_unlock(&m_mutex) == 0;
}

} // namespace rvk::sync
