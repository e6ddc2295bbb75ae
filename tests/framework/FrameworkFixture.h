#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/MessagePump.h"
#include "framework/MessageTarget.h"
#include "sync/Clock.h"

// Runs program time faster so that waits of seconds take a fraction of that.
class FrameworkTest : public testing::Test {
protected:
    void SetUp() override {
        m_oldScale = rvk::sync::Clock::Instance().Scale();
        rvk::sync::Clock::Instance().SetScale(10.0);
    }
    void TearDown() override { rvk::sync::Clock::Instance().SetScale(m_oldScale); }

    // Pumps until done() holds or a generous bound has passed: limitMs of program time and, so
    // that a busy machine's delays, scaled up with the clock, never end it early, 30 s of real
    // time too.
    static bool PumpUntil(const std::function<bool()>& done, uint32_t limitMs = 20000) {
        const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (uint32_t waited = 0; !done(); waited += 20) {
            if (waited >= limitMs && std::chrono::steady_clock::now() >= realEnd) return false;
            rvk::framework::WaitAndPumpMessages(20);
        }
        return true;
    }

private:
    double m_oldScale = 1.0;
};

// A window that records what it receives and the thread it received it on.
class RecordingWindow : public rvk::framework::MessageTarget {
public:
    struct Received {
        uint32_t msg;
        uintptr_t wParam;
        intptr_t lParam;
        std::thread::id thread;
    };

    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back({msg, wParam, lParam, std::this_thread::get_id()});
        return static_cast<intptr_t>(wParam) * 2;
    }
    std::vector<Received> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};
