#include "framework/MessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/Application.h"
#include "sync/Clock.h"

namespace rvk::framework {

namespace {

int g_pumpDepth = 0; // the user-interface thread's alone

struct PumpScope {
    PumpScope() { ++g_pumpDepth; }
    ~PumpScope() { --g_pumpDepth; }
};

} // namespace

int PumpedWaitDepth() {
    return g_pumpDepth;
}

void WaitAndPumpMessages(uint32_t ms) {
    sync::Clock& clock = sync::Clock::Instance();
    if (!Application::IsUiThread()) {
        clock.Sleep(ms);
        return;
    }
    const PumpScope scope;
    const uint64_t end = clock.Milliseconds() + ms;
    // What is already waiting is dispatched even for a wait of 0.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (uint64_t now = clock.Milliseconds(); now < end; now = clock.Milliseconds()) {
        // Sleep in the event loop until the next event or the end of the wait; the wake-up
        // is re-armed from the clock, which may have been rescaled meanwhile.
        QEventLoop loop;
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        auto real = std::chrono::duration_cast<std::chrono::milliseconds>(clock.ToReal(end - now)) +
                    std::chrono::milliseconds(1);
        wake.setInterval(real);
        QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
        wake.start();
        loop.exec();
    }
}

bool WaitAndPumpUntil(const std::function<bool()>& done, uint32_t maxMs) {
    // Checked between short waits: the flags waited for are set by messages this dispatches.
    constexpr uint64_t kStepMs = 10;
    sync::Clock& clock = sync::Clock::Instance();
    const uint64_t end = clock.Milliseconds() + maxMs;
    for (uint64_t now = clock.Milliseconds(); !done(); now = clock.Milliseconds()) {
        if (now >= end) return done();
        WaitAndPumpMessages(uint32_t(std::min(kStepMs, end - now)));
    }
    return true;
}

void RunAndPumpMessages(const std::function<void()>& work) {
    if (!Application::IsUiThread()) {
        work();
        return;
    }
    const PumpScope scope;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread helper([&] {
        work();
        done = true;
        // Queued: handled by the loop below, or dropped with it when it never ran.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    helper.join();
}

} // namespace rvk::framework
