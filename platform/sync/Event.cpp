#include "Event.h"

#include "Clock.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define RVK_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RVK_UNDER_TSAN 1
#endif
#endif

#ifdef RVK_UNDER_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace rvk::sync {

namespace {

// What a thread did before it set an event is seen by the thread that finds it set: the kernel
// orders the eventfd's write before the poll that sees it. ThreadSanitizer knows that for
// read and write but not for poll, so a ThreadSanitizer build tells it, on a key per handle of
// this copy of the library (other builds do nothing).
#ifdef RVK_UNDER_TSAN
char g_handOff[1024];
void Released(EventHandle h) {
    __tsan_release(&g_handOff[h % sizeof g_handOff]);
}
void Acquired(EventHandle h) {
    __tsan_acquire(&g_handOff[h % sizeof g_handOff]);
}
#else
void Released(EventHandle) {}
void Acquired(EventHandle) {}
#endif

} // namespace

bool SetEventHandle(EventHandle h) {
    if (h < 0) return false;
    Released(h);
    uint64_t one = 1;
    for (;;) {
        ssize_t n = write(static_cast<int>(h), &one, sizeof one);
        if (n == sizeof one) return true;
        // The counter is full only after ~2^64 sets without a reset: it is signalled anyway.
        if (n < 0 && errno == EAGAIN) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool ResetEventHandle(EventHandle h) {
    if (h < 0) return false;
    uint64_t value;
    for (;;) {
        ssize_t n = read(static_cast<int>(h), &value, sizeof value);
        if (n == sizeof value) return true;
        if (n < 0 && errno == EAGAIN) return true; // already reset
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool IsEventSignaled(EventHandle h) {
    if (h < 0) return false;
    pollfd p{static_cast<int>(h), POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) return false;
    Acquired(h);
    return true;
}

WaitResult WaitEventHandle(EventHandle h, uint32_t ms) {
    if (h < 0) return WaitResult::Failed;
    const Clock& clock = Clock::Instance();
    const bool infinite = ms == kInfinite;
    const auto deadline = std::chrono::steady_clock::now() + clock.ToReal(infinite ? 0 : ms);
    for (;;) {
        int timeout = -1;
        if (!infinite) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = left.count() < 0 ? 0 : static_cast<int>(left.count() + 1);
        }
        pollfd p{static_cast<int>(h), POLLIN, 0};
        int r = poll(&p, 1, timeout);
        if (r > 0) {
            if (p.revents & POLLIN) {
                Acquired(h);
                return WaitResult::Signaled;
            }
            return WaitResult::Failed;
        }
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (r == 0 && std::chrono::steady_clock::now() >= deadline) return WaitResult::Timeout;
    }
}

Event::Event(bool initiallySignaled)
    : m_fd(eventfd(initiallySignaled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Event::~Event() {
    if (m_fd >= 0) close(static_cast<int>(m_fd));
}

} // namespace rvk::sync
