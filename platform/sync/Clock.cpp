/*
 * Program time is computed on demand: a base plus the steady-clock time since realBase, multiplied
 * by the scale. One lock guards these three values, so readers never mix old and new ones while
 * SetScale runs. Conversions to real time divide by the scale in force at the call, so a sleep
 * already begun keeps its length.
 */
#include "Clock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace rvk::sync {

struct Clock::State {
    mutable std::mutex lock;
    double scale = 1.0;
    std::chrono::steady_clock::time_point realBase;
    double programBaseMs = 0; // program time at realBase
    int64_t wallStartMs = 0;  // wall clock at start, for Seconds()
};

namespace {
double ScaleFromEnvironment() {
    const char* text = std::getenv("RVK_TIME_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // The scale later serves as a divisor, so zero must not get through.
    if (end == text || !std::isfinite(value) || value <= 0) return 1.0;
    return value;
}
} // namespace

Clock& Clock::Instance() {
    static Clock clock;
    return clock;
}

Clock::Clock() : m_state(new State) {
    m_state->scale = ScaleFromEnvironment();
    m_state->realBase = std::chrono::steady_clock::now();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    m_state->wallStartMs = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint64_t Clock::Milliseconds() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    auto real = std::chrono::steady_clock::now() - m_state->realBase;
    double realMs = std::chrono::duration<double, std::milli>(real).count();
    return static_cast<uint64_t>(m_state->programBaseMs + realMs * m_state->scale);
}

int64_t Clock::Seconds() const {
    // wallStartMs is written only in the constructor, so it is read without the lock.
    return (m_state->wallStartMs + static_cast<int64_t>(Milliseconds())) / 1000;
}

std::chrono::nanoseconds Clock::ToReal(uint64_t ms) const {
    double scale = Scale();
    return std::chrono::nanoseconds(static_cast<int64_t>(double(ms) * 1e6 / scale));
}

int Clock::RealPollTimeout(uint32_t ms) const {
    if (ms == kInfinite) return -1;
    // At scale 10, 5 ms becomes 0.5 and rounds up to 1; truncated to 0, poll would not wait at
    // all.
    double real = std::ceil(double(ms) / Scale());
    if (real > 2147483647.0) return 2147483647;
    return static_cast<int>(real);
}

void Clock::Sleep(uint32_t ms) const {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(ToReal(ms));
}

double Clock::Scale() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->scale;
}

void Clock::SetScale(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return;
    std::lock_guard<std::mutex> guard(m_state->lock);
    auto now = std::chrono::steady_clock::now();
    double realMs = std::chrono::duration<double, std::milli>(now - m_state->realBase).count();
    // Time so far is banked at the old scale before it is replaced: 100 real ms at scale 2 add
    // 200.
    m_state->programBaseMs += realMs * m_state->scale;
    m_state->realBase = now;
    m_state->scale = scale;
}

} // namespace rvk::sync
