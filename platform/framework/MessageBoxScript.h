#pragma once
// The message-box seam for tests: answers boxes from a queue and records every box shown
// (text, caption, type flags, and the thread that showed it). Installs itself while it lives.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/MessageBox.h"

namespace rvk::framework {

class MessageBoxScript : public MessageBoxPresenter {
public:
    struct Shown {
        std::string text;
        std::string caption;
        uint32_t type = 0;
        std::thread::id thread;
        int answer = 0;
    };

    MessageBoxScript();
    ~MessageBoxScript() override;

    // Queues the answer to the next box; with pumpMs the box first stays open that long
    // (program time), running the message loop as a real box would.
    void Answer(int id, uint32_t pumpMs = 0);
    // Boxes past the queued answers take the default button of their type.

    std::vector<Shown> Boxes() const;
    size_t Count() const;
    // Texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;

    int Show(const MessageBoxRequest& request) override;

private:
    struct Reply {
        int id;
        uint32_t pumpMs;
    };
    mutable std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::vector<Shown> m_shown;
    MessageBoxPresenter* m_previous = nullptr;
};

} // namespace rvk::framework
