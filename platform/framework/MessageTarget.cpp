/*
 * Ties a handle to its target's lifetime; destruction retires the handle in the registry first,
 * then kills its timers.
 */
#include "framework/MessageTarget.h"

#include "framework/TimerTable.h"
#include "framework/WindowRegistry.h"

namespace rvk::framework {

MessageTarget::MessageTarget() : m_handle(WindowRegistry::Instance().Add(this)) {}

MessageTarget::~MessageTarget() {
    WindowRegistry::Instance().Remove(m_handle);
    TimerTable::Instance().KillWindowTimers(m_handle);
}

} // namespace rvk::framework
