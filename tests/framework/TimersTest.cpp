/*
 * Sets timers and counts their callbacks or WM_TIMER messages while the test thread pumps
 * messages, in a plain wait, a nested wait or a message box. The callbacks write to locals
 * captured by reference, so a timer has to be killed before its test returns. Bounds on the counts
 * are loose because ticks depend on how promptly the loop runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FrameworkFixture.h"
#include "framework/MessageBox.h"
#include "framework/MessageBoxScript.h"
#include "framework/Messages.h"
#include "framework/Timers.h"

using namespace rvk::framework;

namespace {

using TimersTest = FrameworkTest;

TEST_F(TimersTest, WindowlessTimerFiresInsideWaitsUntilKilled) {
    int fired = 0;
    uintptr_t seenId = 0;
    const uintptr_t id = SetTimer(100, [&](uintptr_t timerId) {
        ++fired;
        seenId = timerId;
    });
    ASSERT_NE(id, 0u);
    const uintptr_t other = SetTimer(100, [](uintptr_t) {});
    EXPECT_NE(other, id);
    EXPECT_TRUE(KillTimer(other));

    ASSERT_TRUE(PumpUntil([&] { return fired >= 3; }));
    EXPECT_EQ(seenId, id);
    EXPECT_TRUE(KillTimer(id));
    // An id is good for one successful kill; the 500 ms that follow would have room for about five
    // more ticks.
    EXPECT_FALSE(KillTimer(id));
    const int atKill = fired;
    WaitAndPumpMessages(500);
    EXPECT_EQ(fired, atKill);
}

TEST_F(TimersTest, WindowTimerDeliversWmTimerAndEndsWithTheWindow) {
    auto window = std::make_unique<RecordingWindow>();
    // Copied out first, because the handle is still needed after the window is destroyed.
    const WindowHandle wnd = window->GetSafeHwnd();
    ASSERT_EQ(SetTimer(wnd, 7, 100), 7u);
    ASSERT_TRUE(PumpUntil([&] { return window->Count() >= 2; }));
    for (const auto& message : window->All()) {
        EXPECT_EQ(message.msg, WM_TIMER);
        EXPECT_EQ(message.wParam, 7u);
    }
    window.reset(); // its timer must not fire into freed memory
    WaitAndPumpMessages(400);
    EXPECT_FALSE(KillTimer(wnd, 7));
    // A destroyed window can get no new timer.
    EXPECT_EQ(SetTimer(wnd, 7, 100), 0u);

    RecordingWindow live;
    // Zero is what SetTimer returns on failure, so it is refused as a timer id even for a live
    // window.
    EXPECT_EQ(SetTimer(live.GetSafeHwnd(), 0, 100), 0u);
}

TEST_F(TimersTest, TimersRunAtTheScaledRateInProgramTime) {
    // At this scale 5500 ms of program time pass in about 275 ms of real time, less than one
    // unscaled interval of 1000 ms.
    rvk::sync::Clock::Instance().SetScale(20.0);
    int fired = 0;
    const uintptr_t id = SetTimer(1000, [&](uintptr_t) { ++fired; });
    ASSERT_NE(id, 0u);
    const uint64_t start = rvk::sync::NowMs();
    WaitAndPumpMessages(5500);
    EXPECT_GE(rvk::sync::NowMs() - start, 5500u);
    KillTimer(id);
    // About five ticks of program time; an unscaled timer would not have fired at all.
    EXPECT_GE(fired, 2);
    EXPECT_LE(fired, 7);
}

TEST_F(TimersTest, TimersFireInsideAMessageBox) {
    MessageBoxScript script;
    script.Answer(IDNO, 600);
    int fired = 0;
    const uintptr_t id = SetTimer(100, [&](uintptr_t) { ++fired; });
    EXPECT_EQ(MessageBox("Clear Data?", "RVK", MB_YESNO | MB_ICONQUESTION), IDNO);
    // Read as soon as the box returns, so the ticks counted were delivered by the box's own loop.
    const int duringBox = fired;
    KillTimer(id);
    EXPECT_GE(duringBox, 2);
    ASSERT_EQ(script.Count(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Clear Data?");
}

// The layer lets a timer fire again while its callback waits in a nested loop; only the
// callback's own busy state keeps the work from running twice at once.
TEST_F(TimersTest, ReentryIntoATimerCallbackIsLeftToTheCallersGuard) {
    bool busy = false;
    int depth = 0, maxDepth = 0, works = 0, refusedWhileBusy = 0;
    const uintptr_t id = SetTimer(50, [&](uintptr_t) {
        ++depth;
        // Measured before the guard is looked at, so refused entries count towards the depth too.
        maxDepth = std::max(maxDepth, depth);
        if (busy) {
            ++refusedWhileBusy;
        } else {
            busy = true;
            ++works;
            WaitAndPumpMessages(400); // like a tray wait inside the poll
            busy = false;
        }
        --depth;
    });
    // The second work can start only after busy was cleared, so by then the first one has finished
    // its 400 ms wait, long enough for several 50 ms ticks to be refused.
    ASSERT_TRUE(PumpUntil([&] { return works >= 2; }));
    KillTimer(id);
    EXPECT_GE(maxDepth, 2);
    EXPECT_GE(refusedWhileBusy, 1);
}

TEST_F(TimersTest, TimerKilledByItsOwnCallbackStops) {
    int fired = 0;
    uintptr_t id = 0;
    id = SetTimer(50, [&](uintptr_t self) {
        ++fired;
        // Killing a timer from inside its callback must succeed and stop further ticks, though 500
        // ms would hold about ten.
        EXPECT_TRUE(KillTimer(self));
    });
    ASSERT_NE(id, 0u);
    WaitAndPumpMessages(500);
    EXPECT_EQ(fired, 1);
}

} // namespace
