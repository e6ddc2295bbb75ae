#pragma once
// The recent-file list: the files last opened, newest first. The profile keeps it in its own
// section, one key per entry ("File1" ...); the menu shows it as "&1 name", "&2 name" ... in
// place of the placeholder item that carries the list's first command, and the placeholder,
// greyed, while the list is empty. Toolkit-free.
#include <functional>
#include <string>
#include <vector>

#include "framework/CMenu.h"

namespace rvk::framework {

class Profile;

class CRecentFileList {
public:
    // Entries take the commands firstId, firstId + 1, ...; names longer than maxDisplayLength
    // are shown with their middle folders left out.
    CRecentFileList(unsigned firstId, std::string section, std::string entryPrefix, int size,
                    int maxDisplayLength = 30);

    int GetSize() const { return m_size; }
    int GetCount() const { return int(m_names.size()); }
    const std::string& operator[](int index) const { return m_names[size_t(index)]; }

    // Puts the file first (once); the oldest entry goes when the list is full.
    void Add(const std::string& path);
    void Remove(int index);

    void ReadList(const Profile& profile);
    // Writes every entry, an empty text for unused ones; keys that hold their value already
    // are left alone.
    void WriteList(Profile& profile) const;

    // The entry as the menu names it (without its number).
    std::string GetDisplayName(int index) const;
    // Puts the entries (or the placeholder) in the menu where its list commands stand.
    void UpdateMenu(CMenu& menu);

    // Called after every change of the entries (the frame redraws its menu).
    void SetOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // The application's list, that documents add their files to; null when there is none.
    static CRecentFileList* ForApplication();
    static void SetForApplication(CRecentFileList* list);

private:
    void Changed();

    unsigned m_firstId;
    std::string m_section;
    std::string m_entryPrefix;
    int m_size;
    int m_maxDisplayLength;
    std::vector<std::string> m_names;
    std::string m_placeholder = "Recent File";
    bool m_placeholderTaken = false;
    std::function<void()> m_onChanged;
};

} // namespace rvk::framework
