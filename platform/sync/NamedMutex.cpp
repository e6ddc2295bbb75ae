#include "NamedMutex.h"

#include "Clock.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace rvk::sync {

namespace {

bool InitMutex(pthread_mutex_t* m) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

} // namespace

bool NamedMutex::Create(std::string_view name, const std::string& dir) {
    bool initOk = true;
    bool ok = m_memory.Create(
        std::string(name) + ".mutex", sizeof(pthread_mutex_t), {}, dir,
        [&](void* view) { initOk = InitMutex(static_cast<pthread_mutex_t*>(view)); });
    if (ok && !initOk) {
        m_memory.Close();
        return false;
    }
    return ok;
}

LockResult NamedMutex::Lock(uint32_t ms) {
    if (!m_memory.IsOpen()) return LockResult::Failed;
    auto* m = static_cast<pthread_mutex_t*>(m_memory.View());
    int rc;
    if (ms == kInfinite) {
        rc = pthread_mutex_lock(m);
    } else {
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
        pthread_mutex_consistent(m);
        return LockResult::Abandoned;
    case ETIMEDOUT:
        return LockResult::Timeout;
    default:
        return LockResult::Failed;
    }
}

bool NamedMutex::Unlock() {
    return m_memory.IsOpen() &&
           pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m_memory.View())) == 0;
}

} // namespace rvk::sync
