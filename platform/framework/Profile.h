#pragma once
// The program's settings profile: one INI file per program tree ("Varnet Systems" / title),
// in the shape of the framework's registry profile. Section and key names compare without
// regard to letter case; a key keeps the spelling it was first stored with.
//
// Values are read once, when the profile is opened, and written back as a whole by Flush():
// a temporary file beside the profile is written, synced and renamed over it, so a failed
// save leaves the old file whole. The file is readable by its user only (0600). A damaged or
// hand-edited file never fails: what cannot be read takes the caller's default.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rvk::framework {

inline constexpr const char* kProfileOrganisation = "Varnet Systems";

class Profile {
public:
    // Opens the tree of the program titled `title` ("RVK", "RVK2"). The file is
    // <folder>/<title>.ini; an empty folder means DefaultFolder().
    explicit Profile(std::string title, std::string folder = {});
    ~Profile(); // flushes unsaved changes

    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // $RVK_PROFILE_DIR when set, else ($XDG_CONFIG_HOME or ~/.config)/Varnet Systems.
    static std::string DefaultFolder();

    const std::string& Title() const { return m_title; }
    const std::string& FilePath() const { return m_path; }

    // A number stored as decimal text; values up to 4294967295 come back as their 32-bit
    // pattern, as a registry double word would. Missing or unparsable: def.
    int GetProfileInt(std::string_view section, std::string_view key, int def) const;
    void WriteProfileInt(std::string_view section, std::string_view key, int value);

    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view def = {}) const;
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    // False (and out emptied) when the key is missing or not a byte block.
    bool GetProfileBinary(std::string_view section, std::string_view key,
                          std::vector<std::uint8_t>& out) const;
    void WriteProfileBinary(std::string_view section, std::string_view key,
                            const std::vector<std::uint8_t>& bytes);

    // Writes the profile if anything changed. On failure the old file stays as it was, the
    // reporter is called once with the reason, and false is returned.
    bool Flush();
    const std::string& LastError() const { return m_lastError; }

    // Receives the one message of a failed save; the default prints it on stderr.
    void SetErrorReporter(std::function<void(const std::string&)> reporter);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    void Load();
    const std::string* Find(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string value);
    std::string Serialise() const;

    std::string m_title;
    std::string m_folder;
    std::string m_path;
    std::vector<Section> m_sections;
    bool m_dirty = false;
    std::string m_lastError;
    std::function<void(const std::string&)> m_reporter;
};

} // namespace rvk::framework
