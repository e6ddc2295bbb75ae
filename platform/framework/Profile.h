#pragma once
// The program's settings profile: one INI file per program tree ("Varnet Systems" / title),
// in the shape of the framework's registry profile. Section and key names compare without
// regard to letter case; a key keeps the spelling it was first stored with.
//
// Values are read once, when the profile is opened. Flush() writes back what this process
// changed: under a lock on the file's folder it reads the file again, lays the changed keys
// over it (so a key another program changed meanwhile, and this one did not, is kept), writes
// a temporary file beside the file, syncs it and renames it over. A failed save leaves the old
// file whole. The file is written as the user's own, readable by the user only (0600); a
// profile kept as a symbolic link stays one: its target is replaced.
//
// Only a regular file of at most kMaxProfileBytes is read, and a missing one means defaults.
// A file that exists but cannot be read (no permission, an I/O error, a folder, a device or
// a pipe, too large) is never saved over: OpenError() says why, every value takes the
// caller's default and Flush() writes nothing. A damaged or hand-edited text never fails:
// what cannot be parsed takes the caller's default.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rvk::framework {

inline constexpr const char* kProfileOrganisation = "Varnet Systems";
inline constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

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

    // Empty when the file was read or is missing; else the one message naming the file and
    // why it cannot be used.
    const std::string& OpenError() const { return m_openError; }
    // Empty when the file read is the user's own and writable by the user only; else why it
    // is not ("it belongs to another user", ...). A successful save makes it the user's.
    const std::string& TrustProblem() const { return m_trustProblem; }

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

    // Writes the profile if anything changed (or the file is not the user's own). On failure
    // the old file stays as it was and false is returned; the reporter is called with the
    // reason at the first failure only, not again until a save has worked. A profile that
    // could not be opened is never written: false, with OpenError() as LastError().
    bool Flush();
    const std::string& LastError() const { return m_lastError; }

    // Receives the message of a failed save; the default prints it on stderr.
    void SetErrorReporter(std::function<void(const std::string&)> reporter);

private:
    struct Entry {
        std::string key;
        std::string value;
        // The value as last read from or written to the file; none when the file lacked it.
        std::optional<std::string> base;
        bool Changed() const { return !base || *base != value; }
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> index; // folded key -> entry
    };
    struct Tree {
        std::vector<Section> sections;
        std::unordered_map<std::string, std::size_t> index; // folded name -> section
        Section& Get(std::string_view name);
        Entry& Get(Section& section, std::string_view key);
        const Entry* Find(std::string_view section, std::string_view key) const;
    };

    void Load();
    bool Fail(const std::string& what, int err);
    const std::string* Find(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string value);
    static Tree Parse(const std::string& text);
    static std::string Serialise(const Tree& tree);

    std::string m_title;
    std::string m_folder;
    std::string m_path;
    Tree m_tree;
    std::string m_openError;
    std::string m_trustProblem;
    bool m_failing = false;
    std::string m_lastError;
    std::function<void(const std::string&)> m_reporter;
};

} // namespace rvk::framework
