/*
 * Holds a fixed version number and one process-wide flag, atomic so threads can share it.
 */
#include "chartkit/QCVersion.h"

#include <atomic>

namespace rvk::chartkit {

namespace {
std::atomic<bool> g_terminated{false};
}

int QCGetVersion() {
    return 5;
}

void QCTerminate() {
    g_terminated = true;
}

bool QCTerminated() {
    return g_terminated;
}

} // namespace rvk::chartkit
