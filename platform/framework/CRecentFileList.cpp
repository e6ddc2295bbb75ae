/*
 * Keeps the names in m_names newest first, without duplicates and at most m_size long, and carries
 * them between a Profile and a CMenu. Add, Remove and ReadList finish with Changed, which runs the
 * callback if one is set. Saving with WriteList and refreshing with UpdateMenu are left to the
 * caller. UpdateMenu takes its labels from GetDisplayName, which shortens long paths through
 * Abbreviate.
 */
#include "framework/CRecentFileList.h"

#include <algorithm>

#include "framework/Profile.h"

namespace rvk::framework {

namespace {

CRecentFileList* g_applicationList = nullptr;

// "/first/.../last/file.rvk": the first folder, then as many of the last ones as fit; the
// file's own name always stays, even when it alone is longer.
std::string Abbreviate(const std::string& path, size_t max) {
    if (path.size() <= max) return path;
    std::vector<std::string> parts;
    // The test is <=, so a path ending in '/' still yields an empty last part and parts is never
    // empty.
    for (size_t start = 0; start <= path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    const std::string& name = parts.back();
    if (parts.size() < 3) return name;
    const std::string head = parts[0] + "/" + parts[1] + "/...";
    std::string tail = "/" + name;
    if (head.size() + tail.size() > max) return name;
    // The walk goes from the last folder back and stops before parts[1], which head already holds.
    // With max 20, "/home/work/docs/maps/a.rvk" has the head "/home/..." (9) and takes
    // "/maps/a.rvk" (11), but "/docs" would make 25, so the result is "/home/.../maps/a.rvk".
    for (size_t i = parts.size() - 2; i > 1; --i) {
        const std::string longer = "/" + parts[i] + tail;
        if (head.size() + longer.size() > max) break;
        tail = longer;
    }
    return head + tail;
}

} // namespace

CRecentFileList::CRecentFileList(unsigned firstId, std::string section, std::string entryPrefix,
                                 int size, int maxDisplayLength)
    : m_firstId(firstId), m_section(std::move(section)), m_entryPrefix(std::move(entryPrefix)),
      m_size(std::max(size, 0)), m_maxDisplayLength(maxDisplayLength) {}

CRecentFileList* CRecentFileList::ForApplication() {
    return g_applicationList;
}

void CRecentFileList::SetForApplication(CRecentFileList* list) {
    g_applicationList = list;
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty() || m_size == 0) return;
    // Erasing first moves a known file to the front instead of listing it twice: a, b, c with c
    // added becomes c, a, b.
    m_names.erase(std::remove(m_names.begin(), m_names.end(), path), m_names.end());
    m_names.insert(m_names.begin(), path);
    if (m_names.size() > size_t(m_size)) m_names.resize(size_t(m_size));
    Changed();
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetCount()) return;
    m_names.erase(m_names.begin() + index);
    Changed();
}

void CRecentFileList::ReadList(const Profile& profile) {
    m_names.clear();
    for (int i = 1; i <= m_size; ++i) {
        const std::string name =
            profile.GetProfileString(m_section, m_entryPrefix + std::to_string(i));
        // Empty and repeated values are skipped and the rest close up, so the stored values a,
        // empty, a, b load as a, b.
        if (!name.empty() && std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            m_names.push_back(name);
    }
    Changed();
}

void CRecentFileList::WriteList(Profile& profile) const {
    // Runs to m_size rather than GetCount, so that a list that has shrunk blanks its old keys and
    // ReadList does not bring them back.
    for (int i = 0; i < m_size; ++i) {
        const std::string key = m_entryPrefix + std::to_string(i + 1);
        const std::string value = i < GetCount() ? m_names[size_t(i)] : std::string();
        if (profile.GetProfileString(m_section, key) != value)
            profile.WriteProfileString(m_section, key, value);
    }
}

std::string CRecentFileList::GetDisplayName(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    // The lower bound of 1 stops a negative length from turning into a huge size_t, which would
    // switch the shortening off.
    return Abbreviate(m_names[size_t(index)], size_t(std::max(m_maxDisplayLength, 1)));
}

void CRecentFileList::UpdateMenu(CMenu& menu) {
    const auto isEntry = [this](const MenuItem& item) {
        return !item.separator && item.id >= m_firstId && item.id < m_firstId + unsigned(m_size);
    };
    std::vector<MenuItem>* items = nullptr;
    for (int i = 0; i < m_size && !items; ++i)
        items = menu.FindItemsHolding(m_firstId + unsigned(i));
    if (!items) return;
    const auto first = std::find_if(items->begin(), items->end(), isEntry);
    // The menu's own text is kept once, before the first entries replace it; later the item with
    // this id may be a file name.
    if (!m_placeholderTaken && first->id == m_firstId) {
        m_placeholder = first->text;
        m_placeholderTaken = true;
    }
    const auto last = std::find_if_not(first, items->end(), isEntry);
    // The whole run of list items goes, whatever its length, and at marks the gap where the new
    // ones are inserted. Nothing may touch items in between, or at becomes invalid.
    const auto at = items->erase(first, last);
    std::vector<MenuItem> entries;
    for (int i = 0; i < GetCount(); ++i) {
        std::string name;
        for (char c : GetDisplayName(i)) {
            if (c == '&') name += '&'; // a literal ampersand, not a mnemonic
            name += c;
        }
        entries.push_back(
            MenuItem::Command("&" + std::to_string(i + 1) + " " + name, m_firstId + unsigned(i)));
    }
    if (entries.empty()) {
        MenuItem placeholder = MenuItem::Command(m_placeholder, m_firstId);
        placeholder.grayed = true;
        entries.push_back(placeholder);
    }
    items->insert(at, entries.begin(), entries.end());
}

void CRecentFileList::Changed() {
    if (m_onChanged) m_onChanged();
}

} // namespace rvk::framework
