#pragma once
// The wait-box seam for tests: records every box opened and closed. Installs itself while it
// lives.
#include <mutex>
#include <string>
#include <vector>

#include "framework/WaitBox.h"

namespace rvk::framework {

class WaitBoxScript : public WaitBoxPresenter {
public:
    WaitBoxScript();
    ~WaitBoxScript() override;

    // "open <text>" and "close", in order.
    std::vector<std::string> Events() const;
    bool IsOpen() const;

    void Open(const std::string& text) override;
    void Close() override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    int m_open = 0;
    WaitBoxPresenter* m_previous;
};

} // namespace rvk::framework
