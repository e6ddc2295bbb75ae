#pragma once
// What an update handler says about one command: enabled or not, checked or not, a new text.
// The menu, the toolbar and the status bar each apply the answer to their own item; a handler
// that says nothing about a property leaves it as it was.
#include <optional>
#include <string>

namespace rvk::framework {

class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { m_check = check; }
    void SetText(const std::string& text) { m_text = text; }

    unsigned m_nID;
    std::optional<bool> m_enabled;
    std::optional<int> m_check;
    std::optional<std::string> m_text;
};

} // namespace rvk::framework
