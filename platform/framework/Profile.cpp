#include "framework/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::framework {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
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
            if (quote)
                out += "\\\"";
            else
                out += '"';
            break;
        default:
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
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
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
            if (i + 2 < v.size() && HexDigit(v[i + 1]) >= 0 && HexDigit(v[i + 2]) >= 0) {
                out += static_cast<char>(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
                i += 2;
            } else {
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

constexpr std::string_view kBinaryPrefix = "hex:";

} // namespace

Profile::Profile(std::string title, std::string folder)
    : m_title(std::move(title)), m_folder(folder.empty() ? DefaultFolder() : std::move(folder)) {
    m_path = m_folder + "/" + m_title + ".ini";
    m_reporter = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    Load();
}

Profile::~Profile() {
    if (m_dirty) Flush();
}

std::string Profile::DefaultFolder() {
    if (const char* dir = std::getenv("RVK_PROFILE_DIR"); dir && *dir) return dir;
    std::string base;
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

void Profile::Load() {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return; // no profile yet, or unreadable: every value takes its default
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::string current;
    bool inSection = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) {
                inSection = false; // a damaged header: skip its keys rather than misfile them
                continue;
            }
            current = std::string(Trim(line.substr(1, close - 1)));
            inSection = true;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        Set(current, key, Unescape(Trim(line.substr(eq + 1))));
    }
    m_dirty = false;
}

const std::string* Profile::Find(std::string_view section, std::string_view key) const {
    for (const Section& s : m_sections) {
        if (!EqualNoCase(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (EqualNoCase(e.key, key)) return &e.value;
        return nullptr;
    }
    return nullptr;
}

void Profile::Set(std::string_view section, std::string_view key, std::string value) {
    m_dirty = true;
    Section* sec = nullptr;
    for (Section& s : m_sections)
        if (EqualNoCase(s.name, section)) {
            sec = &s;
            break;
        }
    if (!sec) {
        m_sections.push_back(Section{std::string(section), {}});
        sec = &m_sections.back();
    }
    for (Entry& e : sec->entries)
        if (EqualNoCase(e.key, key)) {
            e.value = std::move(value);
            return;
        }
    sec->entries.push_back(Entry{std::string(key), std::move(value)});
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
    if (s.empty() || s.size() > 10) return def;
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return def;
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    if (n < INT_MIN || n > static_cast<long long>(UINT32_MAX)) return def;
    return static_cast<int>(static_cast<std::uint32_t>(n));
}

void Profile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    Set(section, key, std::to_string(value));
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
    const std::string* v = Find(section, key);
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
    std::string v(kBinaryPrefix);
    for (std::uint8_t b : bytes) {
        v += digits[b >> 4];
        v += digits[b & 15];
    }
    Set(section, key, std::move(v));
}

std::string Profile::Serialise() const {
    std::string out;
    for (const Section& s : m_sections) {
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key + '=' + Escape(e.value) + '\n';
    }
    return out;
}

bool Profile::Flush() {
    if (!m_dirty) return true;
    auto fail = [this](const std::string& what, int err) {
        m_lastError = "Cannot save the settings to " + m_path + ": " + what +
                      (err ? std::string(" (") + std::strerror(err) + ")" : std::string());
        if (m_reporter) m_reporter(m_lastError);
        return false;
    };

    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (ec) return fail("cannot create the folder", ec.value());

    std::string tmp = m_path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create a temporary file", errno);
    ::fchmod(fd, S_IRUSR | S_IWUSR);

    const std::string data = Serialise();
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write failed", err);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("sync failed", err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("close failed", err);
    }
    if (::rename(tmp.c_str(), m_path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot replace the profile", err);
    }
    int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_dirty = false;
    m_lastError.clear();
    return true;
}

} // namespace rvk::framework
