/*
 * Shows a wait box through a process-wide presenter pointer.
 */
#include "framework/WaitBox.h"

#include <atomic>

namespace rvk::framework {

namespace {
std::atomic<WaitBoxPresenter*> g_presenter{nullptr};
} // namespace

WaitBoxPresenter* SetWaitBoxPresenter(WaitBoxPresenter* presenter) {
    return g_presenter.exchange(presenter);
}

// The pointer is kept, so Close reaches the presenter that got Open even after a swap.
WaitBox::WaitBox(const std::string& text) : m_presenter(g_presenter.load()) {
    if (m_presenter) m_presenter->Open(text);
}

WaitBox::~WaitBox() {
    if (m_presenter) m_presenter->Close();
}

} // namespace rvk::framework
