#pragma once
// The unnamed mutex with which each drive object serialises its commands. Its owner may take
// it again, and a wait on a mutex whose owner died succeeds.
#include <cstdint>
#include <memory>

#include "sync/Mutex.h"

class CDeviceMutex {
public:
    CDeviceMutex();
    ~CDeviceMutex();
    CDeviceMutex(const CDeviceMutex&) = delete;
    CDeviceMutex& operator=(const CDeviceMutex&) = delete;

    // 0 when the wait succeeded or the mutex was abandoned, else -1.
    int Lock(uint32_t timeoutMs);
    // 0 when the release succeeded, else -1.
    int Unlock();
    void Close();

private:
    std::unique_ptr<rvk::sync::RecursiveMutex> m_handle;
};
