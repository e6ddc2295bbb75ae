/*
 * Places a robust, process-shared pthread mutex in a named shared memory segment and locks it
 * there, so the mutex lasts as long as the segment.
 */
#include "NamedMutex.h"

#include "Mutex.h"

#include <pthread.h>

namespace rvk::sync {

bool NamedMutex::Create(std::string_view name, const std::string& dir) {
    bool initOk = true;
    bool ok = m_memory.Create(
        std::string(name) + ".mutex", sizeof(pthread_mutex_t), {}, dir,
        [&](void* view) { initOk = InitRobustMutex(static_cast<pthread_mutex_t*>(view), true); });
    // The initialiser runs only for a new segment; if it fails, the segment is given up rather
    // than reported as open.
    if (ok && !initOk) {
        m_memory.Close();
        return false;
    }
    return ok;
}

LockResult NamedMutex::Lock(uint32_t ms) {
    if (!m_memory.IsOpen()) return LockResult::Failed;
    return LockRobustMutex(static_cast<pthread_mutex_t*>(m_memory.View()), ms);
}

bool NamedMutex::Unlock() {
    return m_memory.IsOpen() &&
           pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m_memory.View())) == 0;
}

} // namespace rvk::sync
