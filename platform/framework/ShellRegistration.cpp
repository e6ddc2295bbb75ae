/*
 * Makes the desktop open a file type with this program by writing a MIME package and a desktop
 * entry under the user's data folder. Registration checks every name and path first, builds both
 * texts in memory with the escaping each format needs, and then hands them to a writer that
 * replaces a file only when its text differs. Each replaced file leads to a run of the matching
 * database tool. The tool runner is the one piece of state shared between objects, and a mutex
 * guards it.
 */
#include "ShellRegistration.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rvk::framework {

namespace {

// Neither a dot nor a slash passes, so a name that does can become a file name without leaving its
// folder, and needs no escaping in the XML or the desktop entry.
bool IsPlainName(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

// A line break in a title or path would begin a new key in the desktop entry. Bytes from 0x80 up
// pass, so UTF-8 text is accepted.
bool HasControlCharacters(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The program path as one argument of the open command: quoted, with the characters the desktop
// entry format reserves escaped, so no path can add arguments or field codes.
std::string QuoteExecArgument(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        // For the path /a$b this pass gives "/a\$b" and the second pass gives "/a\\$b". A percent
        // sign is doubled instead, since a single one would start a field code such as %f.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Values of a desktop entry unescape backslashes once more before the command is parsed.
    std::string value;
    // A backslash in the path is thus written four times: doubled for the quoting, then each of
    // the two doubled again for the entry value.
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// Without the doubling, a backslash followed by n in a title would be read back as a line break.
std::string DesktopValue(const std::string& s) {
    std::string value;
    for (char c : s) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// Works one character at a time on the source, so the ampersands it inserts are not escaped again.
std::string XmlText(const std::string& s) {
    std::string text;
    for (char c : s) {
        switch (c) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '"':
            text += "&quot;";
            break;
        default:
            text += c;
        }
    }
    return text;
}

bool MakeFolders(const std::string& path) {
    // Starts at 1 to step over the leading slash: /a/b creates /a and then /a/b. An empty path
    // skips the loop and fails at the stat below.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so only this check proves
    // that the path is a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Leaves a file that already says the same untouched (desktops watch these folders), and
// otherwise replaces it whole so a reader never sees half a file; changed tells which.
bool WriteIfChanged(const std::string& folder, const std::string& name, const std::string& text,
                    bool& changed) {
    changed = false;
    if (!MakeFolders(folder)) return false;
    std::string path = folder + "/" + name;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text) return true;
        }
    }
    // The temporary file sits in the target folder because rename cannot cross file systems.
    // mkostemp replaces the X's in place, so temp then holds the real name.
    std::string temp = folder + "/." + name + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file readable by its owner only; fchmod sets the final mode regardless
    // of the umask.
    bool ok = fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close stands first so that it runs even after a failed write, and its own error counts, as
    // some file systems report a write error only here.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    // On failure the old file is still in place, because the rename is the only step that touches
    // it.
    if (!ok) unlink(temp.c_str());
    changed = ok;
    return ok;
}

std::mutex g_runnerMutex;
ShellRegistration::ToolRunner g_runner;

void RunInstalledTool(const std::vector<std::string>& argv) {
    ShellRegistration::ToolRunner runner;
    {
        // Copied under the lock and called outside it, so a slow tool blocks nobody and a runner
        // may itself call SetToolRunner.
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    if (runner)
        runner(argv);
    else
        ShellRegistration::RunTool(argv);
}

bool IsValidType(const ShellFileType& type) {
    // ".rvk" passes; "rvk", "." and ".tar.gz" do not, the last because of its inner dot.
    return type.extension.size() > 1 && type.extension[0] == '.' &&
           IsPlainName(type.extension.substr(1)) && IsPlainName(type.typeName) &&
           !HasControlCharacters(type.description);
}

} // namespace

ShellRegistration::ShellRegistration(std::string appTitle, std::string programPath)
    : m_appTitle(std::move(appTitle)), m_programPath(std::move(programPath)) {}

std::string ShellRegistration::MimeTypeName(const ShellFileType& type) {
    return "application/x-" + Lower(type.typeName);
}

std::string ShellRegistration::DataHome() {
    // Relative values are invalid by the XDG rules and ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    // With neither variable set this gives /.local/share. A relative HOME gives a relative path,
    // which RegisterShellFileTypes refuses.
    return std::string(home ? home : "") + "/.local/share";
}

std::string ShellRegistration::DesktopEntryPath(const ShellFileType& type) {
    return DataHome() + "/applications/" + Lower(type.typeName) + ".desktop";
}

std::string ShellRegistration::MimeTypePath(const ShellFileType& type) {
    return DataHome() + "/mime/packages/" + Lower(type.typeName) + ".xml";
}

std::string ShellRegistration::CurrentProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink writes no terminating zero, so the length comes from its result. A failure gives an
    // empty path, which registration rejects.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool ShellRegistration::RegisterShellFileTypes(const ShellFileType& type) const {
    if (!IsValidType(type) || m_programPath.empty() || m_programPath[0] != '/' ||
        HasControlCharacters(m_programPath) || HasControlCharacters(m_appTitle) ||
        m_appTitle.empty())
        return false;
    std::string dataHome = DataHome();
    if (dataHome.empty() || dataHome[0] != '/') return false;
    std::string mimeType = MimeTypeName(type);

    std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        mimeType +
        "\">\n"
        "    <comment>" +
        XmlText(type.description) +
        "</comment>\n"
        "    <glob pattern=\"*" +
        type.extension +
        "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // A handler, not a menu item: the program is started from its own entry elsewhere.
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" +
                        DesktopValue(m_appTitle) +
                        "\n"
                        "Comment=" +
                        DesktopValue(type.description) +
                        "\n"
                        "Exec=" +
                        QuoteExecArgument(m_programPath) +
                        " %f\n"
                        "MimeType=" +
                        mimeType +
                        ";\n"
                        "NoDisplay=true\n"
                        "Terminal=false\n";
    std::string name = Lower(type.typeName);
    bool mimeChanged = false, entryChanged = false;
    if (!WriteIfChanged(dataHome + "/mime/packages", name + ".xml", mime, mimeChanged) ||
        !WriteIfChanged(dataHome + "/applications", name + ".desktop", entry, entryChanged))
        return false;
    if (mimeChanged) RunInstalledTool({"update-mime-database", dataHome + "/mime"});
    if (entryChanged) RunInstalledTool({"update-desktop-database", dataHome + "/applications"});
    return true;
}

ShellRegistration::ToolRunner ShellRegistration::SetToolRunner(ToolRunner runner) {
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    // After the swap the parameter holds the previous runner. Passing an empty one brings RunTool
    // back into use.
    std::swap(g_runner, runner);
    return runner;
}

void ShellRegistration::RunTool(const std::vector<std::string>& argv) {
    if (argv.empty()) return;
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn; the list must end with a
    // null pointer.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself. The program name is looked up on the PATH, and
    // no shell reads the arguments.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return;
    int status = 0;
    // Collects the child so that no zombie stays behind, and starts over when a signal interrupts
    // the wait. The exit status is not passed on.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace rvk::framework
