#pragma once
// The one clock every wait, sleep and time-out goes through. Program time can run faster than
// real time by a scale factor (RVK_TIME_SCALE, or SetScale from a test), so tests exercise
// long time-outs quickly without changing the logic that measures them. The emulator reads the
// same variable, so both sides agree on what a second is.
#include <chrono>
#include <cstdint>

namespace rvk::sync {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Clock {
public:
    static Clock& Instance();

    // Milliseconds of program time since an arbitrary start (like a tick count).
    uint64_t Milliseconds() const;
    uint32_t TickCount() const { return static_cast<uint32_t>(Milliseconds()); }
    // Whole seconds of program time (like time(nullptr)); starts at the wall clock.
    int64_t Seconds() const;

    // Sleeps ms of program time.
    void Sleep(uint32_t ms) const;

    // The real duration that ms of program time takes.
    std::chrono::nanoseconds ToReal(uint64_t ms) const;
    // Real milliseconds for poll-style waits, rounded up; -1 for kInfinite.
    int RealPollTimeout(uint32_t ms) const;

    double Scale() const;
    // Changes the scale; program time stays continuous across the change.
    void SetScale(double scale);

private:
    Clock();
    struct State;
    State* m_state;
};

// Shorthands.
inline uint64_t NowMs() {
    return Clock::Instance().Milliseconds();
}
inline int64_t NowSeconds() {
    return Clock::Instance().Seconds();
}
inline void SleepMs(uint32_t ms) {
    Clock::Instance().Sleep(ms);
}

} // namespace rvk::sync
