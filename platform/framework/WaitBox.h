#pragma once
// The wait box: the small modeless box (dialog 150, captioned with the application's title, its
// one line of text in control 1189) that a long operation on the user-interface thread shows,
// centred, while it works. One seam: the program installs a presenter with a window, a test
// one that records (WaitBoxScript); without one nothing is shown.
#include <string>

namespace rvk::framework {

inline constexpr int IDD_WAIT_BOX = 150;
inline constexpr int IDC_WAIT_TEXT = 1189;

class WaitBoxPresenter {
public:
    virtual ~WaitBoxPresenter() = default;
    virtual void Open(const std::string& text) = 0;
    virtual void Close() = 0;
};

// Installs the presenter (not owned; null: none) and returns the previous one.
WaitBoxPresenter* SetWaitBoxPresenter(WaitBoxPresenter* presenter);

// Shows the box for its lifetime.
class WaitBox {
public:
    explicit WaitBox(const std::string& text);
    ~WaitBox();
    WaitBox(const WaitBox&) = delete;
    WaitBox& operator=(const WaitBox&) = delete;

private:
    WaitBoxPresenter* m_presenter;
};

} // namespace rvk::framework
