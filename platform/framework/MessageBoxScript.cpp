/*
 * Stands in for the message box presenter, taking replies from a queue and recording each box. The
 * mutex guards the queue and the records, so a test may queue answers or read results from another
 * thread; the readers return copies. The previous presenter comes back on destruction, so nested
 * scripts must end in reverse order.
 */
#include "framework/MessageBoxScript.h"

#include "framework/MessagePump.h"

namespace rvk::framework {

MessageBoxScript::MessageBoxScript() : m_previous(SetMessageBoxPresenter(this)) {}

MessageBoxScript::~MessageBoxScript() {
    SetMessageBoxPresenter(m_previous);
}

void MessageBoxScript::Answer(int id, uint32_t pumpMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back({id, pumpMs});
}

std::vector<MessageBoxScript::Shown> MessageBoxScript::Boxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

size_t MessageBoxScript::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown.size();
}

std::vector<std::string> MessageBoxScript::Texts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> texts;
    for (const Shown& box : m_shown)
        texts.push_back(box.text);
    return texts;
}

int MessageBoxScript::Show(const MessageBoxRequest& request) {
    // Stays in force when the queue is empty: the type's default button, without a wait.
    Reply reply{DefaultButton(request.type), 0};
    {
        // Released before the pumping below, since a handler run there may show another box or
        // query this script, and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.pop_front();
        }
        m_shown.push_back(
            {request.text, request.caption, request.type, std::this_thread::get_id(), reply.id});
    }
    // A real box runs a nested loop while it is open: timers and messages go on.
    if (reply.pumpMs != 0) WaitAndPumpMessages(reply.pumpMs);
    return reply.id;
}

} // namespace rvk::framework
