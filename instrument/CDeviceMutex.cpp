/*
 * Wraps a recursive mutex so that Lock and Unlock answer -1 once creation has failed or Close has
 * run.
 */
#include "CDeviceMutex.h"

using rvk::sync::LockResult;

CDeviceMutex::CDeviceMutex() : m_handle(std::make_unique<rvk::sync::RecursiveMutex>()) {
    if (!m_handle->Valid()) m_handle.reset();
}

CDeviceMutex::~CDeviceMutex() {
    Close();
}

int CDeviceMutex::Lock(uint32_t timeoutMs) {
    if (!m_handle) return -1;
    LockResult r = m_handle->Lock(timeoutMs);
    // An abandoned mutex is now held too, so it needs an Unlock.
    return r == LockResult::Acquired || r == LockResult::Abandoned ? 0 : -1;
}

int CDeviceMutex::Unlock() {
    return m_handle && m_handle->Unlock() ? 0 : -1;
}

void CDeviceMutex::Close() {
    m_handle.reset();
}
