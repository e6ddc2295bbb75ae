/*
 * Keeps an application's settings in an INI file. The constructor parses the file into a tree of
 * sections and entries, reads and writes then work on that tree alone, and Flush, also called by
 * the destructor, saves it. Each entry remembers the value last read or saved as its base, so
 * Flush can lay just this process's changes over what is on disk now, and other programs' edits to
 * other keys survive. A file that exists but could not be read at the start is never overwritten.
 */
#include "framework/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::framework {
namespace {

// Names compare without regard to ASCII letter case: they are looked up folded.
std::string Fold(std::string_view s) {
    std::string out(s);
    // Done by hand rather than with tolower, so the locale has no say and bytes of UTF-8
    // characters stay as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // '\r' is dropped at the end only, which takes care of files with CRLF line ends.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Control characters, backslashes and quotes are escaped so every value stays on one line;
// a value with blanks at either end is quoted so they survive the reader's trimming.
std::string Escape(std::string_view v) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // A leading quote also forces quoting, or Unescape could take the value's own quotes for the
    // outer pair: "a" is written as "\"a\"".
    bool quote = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                                v.back() == '\t' || v.front() == '"');
    if (quote) out += '"';
    for (char ch : v) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            // Inside an unquoted value a quote is harmless and stays plain: a"b is written as a"b.
            if (quote)
                out += "\\\"";
            else
                out += '"';
            break;
        default:
            // The byte 0x1b becomes \x1b. Bytes from 0x80 up pass unchanged, so UTF-8 text stays
            // readable in the file.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    if (quote) out += '"';
    return out;
}

std::string Unescape(std::string_view v) {
    // The outer pair goes before any escapes are resolved, so an escaped quote inside is not
    // mistaken for it.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == v.size()) {
            out += c;
            continue;
        }
        char n = v[++i];
        switch (n) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            // i stands on the x, so both digits must lie within the value: \x41 gives the
            // character with code 65.
            if (i + 2 < v.size() && HexDigit(v[i + 1]) >= 0 && HexDigit(v[i + 2]) >= 0) {
                out += static_cast<char>(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
                i += 2;
            } else {
                // Without two hex digits the \x stays as text, and what follows is read as
                // ordinary characters.
                out += "\\x";
            }
            break;
        default:
            out += n;
            break; // \\ and \" and anything unknown: the character itself
        }
    }
    return out;
}

// Marks a value as binary; GetProfileBinary refuses values without it.
constexpr std::string_view kBinaryPrefix = "hex:";

// Where a save must go: a profile kept as a symbolic link is written at the link's target,
// so the link stays a link. A missing file (or a dangling link's target) is where it would be.
std::string SaveTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p = path;
    // The limit ends a chain of links that leads back to itself.
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) break;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the link's own folder: /a/p.ini pointing to ../b/q.ini gives
        // /a/../b/q.ini.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.string();
}

// Missing and Failed are kept apart because a missing file may be created by a save, while one
// that cannot be read must not be replaced.
enum class ReadResult { Read, Missing, Failed };

// Reads a profile file: only a regular file, and at most kMaxProfileBytes of it. The open
// never blocks (a pipe planted in its place) and no device is read. On failure why says so.
ReadResult ReadFile(const std::string& path, std::string& text, struct stat& st, std::string& why) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        why = std::strerror(errno);
        return ReadResult::Failed;
    }
    // The reason is built before this runs, so the close cannot disturb the errno it came from.
    auto failed = [&](std::string reason) {
        ::close(fd);
        why = std::move(reason);
        text.clear();
        return ReadResult::Failed;
    };
    // Asked of the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    if (::fstat(fd, &st) != 0) return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failed("it is a folder");
    if (!S_ISREG(st.st_mode)) return failed("it is not a regular file");
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxProfileBytes) + " bytes";
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxProfileBytes) return failed(tooLarge);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return failed(std::strerror(errno));
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Checked again while reading, since the file can grow after fstat.
        if (text.size() > kMaxProfileBytes) return failed(tooLarge);
    }
    ::close(fd);
    return ReadResult::Read;
}

// Empty when the file belongs to the effective user and neither group nor others may write it:
// mode 0644 passes, 0664 does not.
std::string TrustProblemOf(const struct stat& st) {
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can change it";
    return {};
}

// Holds an exclusive lock on a folder while it lives: the programs that save a profile
// (the program itself and the installation command) take turns at its folder.
class FolderLock {
public:
    // The folder is locked rather than the file, because each save replaces the file and a lock on
    // the old one would no longer keep anybody out.
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Waits as long as another program holds the lock; a signal only makes it try again.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        // Closing the descriptor gives up the lock.
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Negative when the folder could not be opened.
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// The index maps folded names to positions, not pointers, because the vector moves its elements as
// it grows. For the same reason the returned reference lasts only until another section is added.
// The first spelling of a name is the one kept.
Profile::Section& Profile::Tree::Get(std::string_view name) {
    auto [it, added] = index.try_emplace(Fold(name), sections.size());
    if (added) sections.push_back(Section{std::string(name), {}, {}});
    return sections[it->second];
}

Profile::Entry& Profile::Tree::Get(Section& section, std::string_view key) {
    auto [it, added] = section.index.try_emplace(Fold(key), section.entries.size());
    // A new entry has no base yet, which sets it apart from one read from the file.
    if (added) section.entries.push_back(Entry{std::string(key), {}, std::nullopt});
    return section.entries[it->second];
}

// Adds nothing, unlike Get, so reading an absent key never puts it into the file.
const Profile::Entry* Profile::Tree::Find(std::string_view section, std::string_view key) const {
    auto s = index.find(Fold(section));
    if (s == index.end()) return nullptr;
    const Section& sec = sections[s->second];
    auto e = sec.index.find(Fold(key));
    return e == sec.index.end() ? nullptr : &sec.entries[e->second];
}

Profile::Profile(std::string title, std::string folder)
    : m_title(std::move(title)), m_folder(folder.empty() ? DefaultFolder() : std::move(folder)) {
    m_path = m_folder + "/" + m_title + ".ini";
    // In place before Load and until SetErrorReporter replaces it.
    m_reporter = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    Load();
}

Profile::~Profile() {
    // A failure here can only reach the reporter, so whatever the reporter uses must outlive the
    // profile.
    Flush();
}

std::string Profile::DefaultFolder() {
    // Taken as it is, without the organisation's folder that the other choices get.
    if (const char* dir = std::getenv("RVK_PROFILE_DIR"); dir && *dir) return dir;
    std::string base;
    // The XDG rules have relative paths ignored, so such a value falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/" + kProfileOrganisation;
}

void Profile::SetErrorReporter(std::function<void(const std::string&)> reporter) {
    m_reporter = std::move(reporter);
}

Profile::Tree Profile::Parse(const std::string& input) {
    std::string_view text = input;
    // A byte order mark left in place would hide the first line's '[' and lose that section's
    // keys.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Tree tree;
    // Points into tree.sections, which can move when a section is added; that happens only at a
    // header, where it is set anew.
    Section* current = nullptr;
    size_t pos = 0;
    // The last line counts even without a newline; pos then ends up one past the size and stops
    // the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Comments never enter the tree, so the next save writes the file without them.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A damaged header: its keys are skipped rather than misfiled.
            current = close == std::string_view::npos ? nullptr
                                                      : &tree.Get(Trim(line.substr(1, close - 1)));
            continue;
        }
        // The first '=' splits the line, so values may hold more: a=b=c gives the key a and the
        // value b=c.
        size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        // A repeated key finds the earlier entry, so the last value wins in the first one's place.
        Entry& e = tree.Get(*current, key);
        e.value = Unescape(Trim(line.substr(eq + 1)));
        // Equal value and base mean there is nothing to save.
        e.base = e.value;
    }
    return tree;
}

void Profile::Load() {
    std::string text, why;
    struct stat st {};
    switch (ReadFile(m_path, text, st, why)) {
    case ReadResult::Missing:
        return; // no profile yet: every value takes its default
    case ReadResult::Failed:
        // Remembered for good: Flush refuses to save as long as it is set.
        m_openError = "The settings file " + m_path + " cannot be read: " + why + ".";
        return;
    case ReadResult::Read:
        break;
    }
    // The values are still used, but Flush takes this as a reason to write the file anew.
    m_trustProblem = TrustProblemOf(st);
    m_tree = Parse(text);
}

const std::string* Profile::Find(std::string_view section, std::string_view key) const {
    const Entry* e = m_tree.Find(section, key);
    // Points into the tree, so it must not be kept across a write or a Flush.
    return e ? &e->value : nullptr;
}

void Profile::Set(std::string_view section, std::string_view key, std::string value) {
    // Only the tree changes; the disk sees it at the next Flush.
    m_tree.Get(m_tree.Get(section), key).value = std::move(value);
}
int Profile::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    const std::string* v = Find(section, key);
    if (!v) return def;
    std::string_view s = Trim(*v);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Ten digits are enough for 4294967295 and cannot overflow the long long below.
    if (s.empty() || s.size() > 10) return def;
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return def;
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    // The range joins those of signed and unsigned 32-bit numbers, so a value stored as unsigned
    // is accepted too: 4294967295 comes back as -1.
    if (n < INT_MIN || n > static_cast<long long>(UINT32_MAX)) return def;
    return static_cast<int>(static_cast<std::uint32_t>(n));
}

void Profile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    Set(section, key, std::to_string(value));
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
    const std::string* v = Find(section, key);
    // A key that is present but empty gives the empty string, not the default.
    return v ? *v : std::string(def);
}

void Profile::WriteProfileString(std::string_view section, std::string_view key,
                                 std::string_view value) {
    Set(section, key, std::string(value));
}

bool Profile::GetProfileBinary(std::string_view section, std::string_view key,
                               std::vector<std::uint8_t>& out) const {
    out.clear();
    const std::string* v = Find(section, key);
    if (!v || v->compare(0, kBinaryPrefix.size(), kBinaryPrefix) != 0) return false;
    std::string_view hex = std::string_view(*v).substr(kBinaryPrefix.size());
    if (hex.size() % 2 != 0) return false;
    // Collected apart, so a bad digit halfway leaves out empty. "hex:0aff" gives the bytes 10 and
    // 255.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    out = std::move(bytes);
    return true;
}

void Profile::WriteProfileBinary(std::string_view section, std::string_view key,
                                 const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    // Empty data is stored as the bare prefix, which reads back as true with no bytes.
    std::string v(kBinaryPrefix);
    for (std::uint8_t b : bytes) {
        v += digits[b >> 4];
        v += digits[b & 15];
    }
    Set(section, key, std::move(v));
}

std::string Profile::Serialise(const Tree& tree) {
    std::string out;
    // Sections and keys come out in the order they were first met, so a save does not shuffle the
    // file.
    for (const Section& s : tree.sections) {
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key + '=' + Escape(e.value) + '\n';
    }
    return out;
}

bool Profile::Fail(const std::string& what, int err) {
    m_lastError = "Cannot save the settings to " + m_path + ": " + what +
                  (err ? std::string(" (") + std::strerror(err) + ")" : std::string());
    // The reporter is called once for a run of failures, and again only after a save has worked in
    // between; m_lastError follows each failure.
    if (!m_failing && m_reporter) m_reporter(m_lastError);
    m_failing = true;
    return false;
}

bool Profile::Flush() {
    if (!m_openError.empty()) {
        m_lastError = m_openError;
        return false;
    }
    bool changed = !m_trustProblem.empty();
    for (const Section& s : m_tree.sections)
        for (const Entry& e : s.entries)
            changed = changed || e.Changed();
    if (!changed) return true;

    const std::string target = SaveTarget(m_path);
    // The folder of the link's target, so the lock, the temporary file and the final file are all
    // in one place and the rename stays within one file system.
    const std::string folder = std::filesystem::path(target).parent_path().string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail("cannot create the folder", ec.value());

    // What is on disk now, with this process's changes laid over it.
    FolderLock lock(folder);
    // Held from before the read until the function returns; otherwise a save by another program
    // between the read and the rename would be lost.
    if (lock.Fd() < 0) return Fail("cannot open the folder", errno);
    std::string text, why;
    struct stat st {};
    Tree merged;
    switch (ReadFile(target, text, st, why)) {
    case ReadResult::Failed:
        // Going on would replace contents that could not be merged.
        return Fail("the file on disk cannot be read: " + why, 0);
    case ReadResult::Read:
        merged = Parse(text);
        break;
    case ReadResult::Missing:
        break;
    }
    // If this process read a=1, b=2 and set a=3 while another program saved b=5, the result is
    // a=3, b=5.
    for (const Section& s : m_tree.sections)
        for (const Entry& e : s.entries)
            if (e.Changed()) merged.Get(merged.Get(s.name), e.key).value = e.value;
    // Makes the merged entries count as saved. Until the rename has worked m_tree is untouched, so
    // after a failure the next Flush tries the same changes again.
    for (Section& s : merged.sections)
        for (Entry& e : s.entries)
            e.base = e.value;

    std::string tmp = target + ".XXXXXX";
    // mkstemp replaces the X's with a unique name and opens the file in one step.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Fail("cannot create a temporary file", errno);
    ::fchmod(fd, S_IRUSR | S_IWUSR);

    const std::string data = Serialise(merged);
    size_t done = 0;
    // write may take just a part, so done moves on until everything is out.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close and unlink can change it; a write of 0 bytes sets none
            // and is reported as a full disk.
            int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(tmp.c_str());
            return Fail("write failed", err);
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the profile's name on an
    // incomplete file.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return Fail("sync failed", err);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return Fail("close failed", err);
    }
    // Replaces the old file in one step: a reader finds either the old profile or the new one,
    // never half of one.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return Fail("cannot replace the profile", err);
    }
    ::fsync(lock.Fd());
    // Brings in other programs' values as well, so reads after a Flush can differ from those
    // before it.
    m_tree = std::move(merged);
    // The new file was created by this user, with access for the owner alone.
    m_trustProblem.clear();
    m_failing = false;
    m_lastError.clear();
    return true;
}

} // namespace rvk::framework
