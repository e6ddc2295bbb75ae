/*
 * Looks up and changes items in a tree of menu items held by value. Calls by position index the
 * top level alone, while calls by command id walk the tree depth first, so a popup's items are met
 * before the item that follows the popup. Greying and checking go on to every match; finding and
 * deleting stop at the first.
 */
#include "framework/CMenu.h"

#include <functional>

namespace rvk::framework {

namespace {

// Calls visit for every item with the id, depth first; stops when visit returns true.
bool Visit(std::vector<MenuItem>& items, unsigned id, const std::function<bool(MenuItem&)>& visit) {
    for (MenuItem& item : items) {
        if (item.id == id && !item.separator && visit(item)) return true;
        if (item.IsPopup() && Visit(item.popup, id, visit)) return true;
    }
    return false;
}

} // namespace

const MenuItem* CMenu::GetItem(int position) const {
    return position >= 0 && position < GetMenuItemCount() ? &m_items[position] : nullptr;
}

std::string CMenu::GetMenuString(int position) const {
    const MenuItem* item = GetItem(position);
    return item ? item->text : std::string();
}

bool CMenu::DeleteMenu(unsigned idOrPosition, unsigned flags) {
    if (flags & MF_BYPOSITION) {
        if (idOrPosition >= m_items.size()) return false;
        m_items.erase(m_items.begin() + idOrPosition);
        return true;
    }
    // A std::function and not auto, because the lambda has to call itself for nested popups.
    std::function<bool(std::vector<MenuItem>&)> remove = [&](std::vector<MenuItem>& items) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (!it->separator && it->id == idOrPosition) {
                // The erase invalidates the iterator, so the walk must end here.
                items.erase(it);
                return true;
            }
            if (it->IsPopup() && remove(it->popup)) return true;
        }
        return false;
    };
    return remove(m_items);
}

// Either grey flag sets the same state. With MF_BYPOSITION | MF_DISABLED (0x0402) an enabled
// top-level item turns grey and the call returns 0; the same call again returns 1, MF_GRAYED.
unsigned CMenu::EnableMenuItem(unsigned idOrPosition, unsigned flags) {
    const bool grey = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (flags & MF_BYPOSITION) {
        if (idOrPosition >= m_items.size()) return kMenuItemMissing;
        MenuItem& item = m_items[idOrPosition];
        const unsigned previous = item.grayed ? MF_GRAYED : MF_ENABLED;
        item.grayed = grey;
        return previous;
    }
    unsigned previous = kMenuItemMissing;
    Visit(m_items, idOrPosition, [&](MenuItem& item) {
        // The first match gives the return value; later ones change without altering it.
        if (previous == kMenuItemMissing) previous = item.grayed ? MF_GRAYED : MF_ENABLED;
        item.grayed = grey;
        return false;
    });
    return previous;
}

unsigned CMenu::CheckMenuItem(unsigned id, unsigned flags) {
    unsigned previous = kMenuItemMissing;
    Visit(m_items, id, [&](MenuItem& item) {
        if (previous == kMenuItemMissing) previous = item.checked ? MF_CHECKED : MF_UNCHECKED;
        item.checked = (flags & MF_CHECKED) != 0;
        return false;
    });
    return previous;
}

// The pointer leads into the menu's own vectors, so adding or deleting items can leave it
// dangling.
MenuItem* CMenu::FindCommand(unsigned id) {
    MenuItem* found = nullptr;
    Visit(m_items, id, [&](MenuItem& item) {
        found = &item;
        return true;
    });
    return found;
}

std::vector<MenuItem>* CMenu::FindItemsHolding(unsigned id) {
    std::function<std::vector<MenuItem>*(std::vector<MenuItem>&)> find =
        [&](std::vector<MenuItem>& items) -> std::vector<MenuItem>* {
        for (MenuItem& item : items) {
            // The caller gets the list itself and not a copy, so edits through it change the menu.
            if (!item.separator && item.id == id) return &items;
            if (item.IsPopup())
                if (std::vector<MenuItem>* inner = find(item.popup)) return inner;
        }
        return nullptr;
    };
    return find(m_items);
}

const MenuItem* CMenu::FindCommand(unsigned id) const {
    // The search only reads the items, so one walk serves both overloads, and const returns with
    // the result.
    return const_cast<CMenu*>(this)->FindCommand(id);
}

} // namespace rvk::framework
