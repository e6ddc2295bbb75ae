/*
 * Takes the presenter slot while it lives and then puts the former presenter back, so nested
 * scripts must end in reverse order.
 */
#include "framework/WaitBoxScript.h"

namespace rvk::framework {

WaitBoxScript::WaitBoxScript() : m_previous(SetWaitBoxPresenter(this)) {}

WaitBoxScript::~WaitBoxScript() {
    SetWaitBoxPresenter(m_previous);
}

std::vector<std::string> WaitBoxScript::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool WaitBoxScript::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A count, not a flag: with two boxes open, one Close leaves this true.
    return m_open > 0;
}

void WaitBoxScript::Open(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back("open " + text);
    ++m_open;
}

void WaitBoxScript::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back("close");
    --m_open;
}

} // namespace rvk::framework
