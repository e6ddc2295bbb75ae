#include "CloseGuard.h"

#include "UiDispatch.h"

#include <utility>
#include <vector>

namespace rvk::framework {

namespace {

// Only the user-interface thread opens windows and closes them: no lock is needed.
int g_held = 0;
std::vector<std::function<void()>> g_pending;

} // namespace

CloseGuard::CloseGuard() {
    ++g_held;
}

CloseGuard::~CloseGuard() {
    if (--g_held != 0 || g_pending.empty()) return;
    // Queued, not run here: the operation that held the guard is still on the stack.
    for (auto& close : std::exchange(g_pending, {}))
        detail::RunOnUiThread(std::move(close));
}

bool CloseGuard::Held() {
    return g_held != 0;
}

bool CloseGuard::ClosePending() {
    return !g_pending.empty();
}

void CloseGuard::CloseWhenFree(std::function<void()> close) {
    if (g_held == 0)
        close();
    else
        g_pending.push_back(std::move(close));
}

} // namespace rvk::framework
