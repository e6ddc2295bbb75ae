#include "LoaderMutexHold.h"

#include "CLoader.h"
#include "framework/MessageBox.h"
#include "framework/MessagePump.h"
#include "sync/Clock.h"

using namespace rvk;

namespace {

// Longer than a cycle of the other program takes, so that only a holder that never lets go
// disables the loader.
constexpr uint64_t kLoaderMutexWaitMs = 180000;
constexpr uint32_t kLoaderMutexPollMs = 50;

} // namespace

LoaderMutexHold::LoaderMutexHold(CLoader& loader) : m_loader(loader) {
    if (loader.m_waitingForMutex) {
        m_outcome = Outcome::Busy;
        return;
    }
    loader.m_waitingForMutex = true;
    const uint64_t end = sync::NowMs() + kLoaderMutexWaitMs;
    for (;;) {
        const sync::LockResult r = loader.m_hMutex.Lock(0);
        if (r == sync::LockResult::Acquired || r == sync::LockResult::Abandoned) {
            m_outcome = Outcome::Held;
            m_holding = true;
            break;
        }
        if (r == sync::LockResult::Failed || sync::NowMs() >= end) break;
        framework::WaitAndPumpMessages(kLoaderMutexPollMs);
    }
    loader.m_waitingForMutex = false;
    if (m_outcome == Outcome::Unavailable) {
        // A holder that never lets go, or a mutex that cannot be had: the loader is dropped.
        loader.m_model = kLoaderNone;
        framework::AfxMessageBox("Loader will be Disabled", framework::MB_ICONSTOP);
    }
}

LoaderMutexHold::~LoaderMutexHold() {
    Release();
}

void LoaderMutexHold::Release() {
    if (m_holding) m_loader.m_hMutex.Unlock();
    m_holding = false;
}
