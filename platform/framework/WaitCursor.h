#pragma once
// The hourglass while a long operation runs on the user-interface thread: shown while an
// object lives (they nest). Does nothing without a running application with windows.
namespace rvk::framework {

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // True while at least one wait cursor is shown.
    static bool IsShown();

private:
    bool m_shown = false;
};

// The normal pointer over a modal dialog or box while a wait cursor is shown beneath it.
class CArrowWhileModal {
public:
    CArrowWhileModal();
    ~CArrowWhileModal();
    CArrowWhileModal(const CArrowWhileModal&) = delete;
    CArrowWhileModal& operator=(const CArrowWhileModal&) = delete;

private:
    bool m_pushed = false;
};

} // namespace rvk::framework
