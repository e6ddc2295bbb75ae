#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "FrameworkFixture.h"
#include "framework/MessagePump.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

using namespace rvk::framework;

namespace {

constexpr uint32_t WM_TEST = WM_USER + 100;

using MessagesTest = FrameworkTest;

TEST_F(MessagesTest, PostsFromWorkersArriveInOrderOnTheUiThread) {
    RecordingWindow window;
    const WindowHandle wnd = window.GetSafeHwnd();
    constexpr int kCount = 200;
    std::atomic<int> refused{0};
    auto worker = WorkerThread::Start([&] {
        for (int i = 0; i < kCount; ++i)
            if (!PostMessage(wnd, WM_TEST, i, -i)) ++refused;
        return 0u;
    });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(PumpUntil([&] { return window.Count() == kCount; }));
    EXPECT_EQ(refused.load(), 0);
    const auto received = window.All();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(received[i].msg, WM_TEST);
        EXPECT_EQ(received[i].wParam, static_cast<uintptr_t>(i));
        EXPECT_EQ(received[i].lParam, -i);
        EXPECT_EQ(received[i].thread, std::this_thread::get_id());
    }
}

TEST_F(MessagesTest, MessagesToAWindowThatIsGoneAreDropped) {
    auto window = std::make_unique<RecordingWindow>();
    const WindowHandle wnd = window->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(wnd));
    // Queued while the window lives, delivered after it has gone.
    ASSERT_TRUE(PostMessage(wnd, WM_TEST, 1));
    window.reset();
    WaitAndPumpMessages(50); // must not reach the freed window

    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(PostMessage(wnd, WM_TEST, 2));
    EXPECT_EQ(SendMessage(wnd, WM_TEST, 3), 0);
    bool fromWorker = true;
    auto worker = WorkerThread::Start([&] {
        fromWorker = PostMessage(wnd, WM_TEST, 4) || SendMessage(wnd, WM_TEST, 5) != 0;
        return 0u;
    });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(PumpUntil([&] { return !worker->IsRunning(); }));
    EXPECT_FALSE(fromWorker);

    // Handles are never reused, so the stale one cannot reach a new window.
    RecordingWindow next;
    EXPECT_NE(next.GetSafeHwnd(), wnd);
    EXPECT_FALSE(PostMessage(wnd, WM_TEST, 6));
    WaitAndPumpMessages(20);
    EXPECT_EQ(next.Count(), 0u);
    EXPECT_FALSE(PostMessage(kNoWindow, WM_TEST));
}

TEST_F(MessagesTest, SendOnTheUiThreadIsADirectCall) {
    RecordingWindow window;
    EXPECT_EQ(SendMessage(window.GetSafeHwnd(), WM_TEST, 21), 42);
    ASSERT_EQ(window.Count(), 1u); // handled before SendMessage returned, without pumping
    EXPECT_EQ(window.All()[0].thread, std::this_thread::get_id());
}

// A window whose handler takes a while, so that a sender that did not wait would be seen.
class SlowWindow : public MessageTarget {
public:
    std::atomic<bool> handled{false};
    std::thread::id thread;
    intptr_t OnMessage(uint32_t, uintptr_t wParam, intptr_t) override {
        WaitAndPumpMessages(100);
        thread = std::this_thread::get_id();
        handled = true;
        return static_cast<intptr_t>(wParam) + 1;
    }
};

TEST_F(MessagesTest, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
    SlowWindow window;
    const WindowHandle wnd = window.GetSafeHwnd();
    std::atomic<bool> handledWhenReturned{false};
    auto worker = WorkerThread::Start([&] {
        const auto result = SendMessage(wnd, WM_TEST, 41);
        handledWhenReturned = window.handled.load();
        return static_cast<uint32_t>(result);
    });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(PumpUntil([&] { return !worker->IsRunning(); }));
    EXPECT_EQ(worker->GetExitCode(), 42u);
    EXPECT_TRUE(handledWhenReturned);
    EXPECT_EQ(window.thread, std::this_thread::get_id());
}

} // namespace

namespace {

// A bounded wait ends when the flag a message sets is set, or at its bound with the flag unset.
TEST_F(MessagesTest, AWaitForAFlagEndsWithTheFlagOrAtItsBound) {
    RecordingWindow window;
    ASSERT_TRUE(PostMessage(window.GetSafeHwnd(), WM_TEST, 1));
    EXPECT_TRUE(WaitAndPumpUntil([&] { return window.Count() == 1; }, 60000));
    const uint64_t start = rvk::sync::NowMs();
    EXPECT_FALSE(WaitAndPumpUntil([] { return false; }, 30));
    EXPECT_GE(rvk::sync::NowMs() - start, 30u);
}

} // namespace
