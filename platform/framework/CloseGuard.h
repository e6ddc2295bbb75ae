#pragma once
// Held by an operation that waits with the messages served (the disc read, the loader's wait
// for its mutex, the tray's settling wait) while it uses the frames, the document or the
// loader. A window asked to close meanwhile closes once the last such operation has ended,
// so nothing is freed under it.
#include <functional>

namespace rvk::framework {

class CloseGuard {
public:
    CloseGuard();
    ~CloseGuard();
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    static bool Held();
    // A close waits for the guards' end: a long operation holding one should end soon.
    static bool ClosePending();
    // Runs close now when no guard is held; else queues it to run, on the user-interface
    // thread, after the last guard has ended.
    static void CloseWhenFree(std::function<void()> close);
};

} // namespace rvk::framework
