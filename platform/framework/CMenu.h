#pragma once
// A menu as data: top-level items, each a command or a popup of further items. The main frame
// shows it as its menu bar and rebuilds the bar when DrawMenuBar is called. Toolkit-free, so
// the program's start-up can grey and delete items the way it does on the framework.
#include <string>
#include <vector>

namespace rvk::framework {

inline constexpr unsigned MF_BYCOMMAND = 0x0000;
inline constexpr unsigned MF_BYPOSITION = 0x0400;
inline constexpr unsigned MF_ENABLED = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;
inline constexpr unsigned MF_DISABLED = 0x0002;
inline constexpr unsigned MF_UNCHECKED = 0x0000;
inline constexpr unsigned MF_CHECKED = 0x0008;
// What EnableMenuItem and CheckMenuItem return for an item that is not there.
inline constexpr unsigned kMenuItemMissing = 0xFFFFFFFF;

struct MenuItem {
    // "&File", "E&ject!", "&New\tCtrl+N": an ampersand marks the mnemonic, a tab the key.
    std::string text;
    unsigned id = 0; // the command; 0 for popups and separators
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItem> popup;

    bool IsPopup() const { return !separator && id == 0; }
    static MenuItem Command(std::string text, unsigned id) {
        MenuItem item;
        item.text = std::move(text);
        item.id = id;
        return item;
    }
    static MenuItem Popup(std::string text, std::vector<MenuItem> items) {
        MenuItem item;
        item.text = std::move(text);
        item.popup = std::move(items);
        return item;
    }
    static MenuItem Separator() {
        MenuItem item;
        item.separator = true;
        return item;
    }
};

class CMenu {
public:
    CMenu() = default;
    explicit CMenu(std::vector<MenuItem> items) : m_items(std::move(items)) {}

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<MenuItem>& Items() const { return m_items; }
    // The top-level item at the position, or null.
    const MenuItem* GetItem(int position) const;
    std::string GetMenuString(int position) const;

    // Removes a top-level item by position, or the first item anywhere with the command id.
    bool DeleteMenu(unsigned idOrPosition, unsigned flags);
    // Greys (MF_GRAYED or MF_DISABLED) or enables an item by top-level position or by command
    // id (every item with the id). Returns the previous MF_GRAYED state, or kMenuItemMissing.
    unsigned EnableMenuItem(unsigned idOrPosition, unsigned flags);
    // Checks (MF_CHECKED) or unchecks the items with the command id.
    unsigned CheckMenuItem(unsigned id, unsigned flags);
    // The first item with the command id, or null.
    const MenuItem* FindCommand(unsigned id) const;
    MenuItem* FindCommand(unsigned id);
    // The items (the top level or a popup's) among which the command first stands, or null.
    std::vector<MenuItem>* FindItemsHolding(unsigned id);

private:
    std::vector<MenuItem> m_items;
};

} // namespace rvk::framework
