/*
 * Works out the path of the user's documents folder and makes folders on request. The sources are
 * tried in turn, and each reports "no answer" as an empty string, which sends DocumentsFolder on
 * to the next. Nothing is cached, so each call reads the environment again.
 */
#include "framework/DocumentsFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace rvk::framework {

namespace {

std::string Home() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string Absolute(const char* value) {
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The entry's value: "$HOME/..." or an absolute path in double quotes; empty when there is
// none or it is of another form.
std::string UserDirsEntry(const std::string& home) {
    std::string config = Absolute(std::getenv("XDG_CONFIG_HOME"));
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line, found;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        // $HOME must end the value or be followed by a slash: with home /home/u, "$HOME/Docs"
        // gives /home/u/Docs, while "$HOMEX/Docs" is ignored.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
    }
    // When several valid entries are present the last one wins, as it would if a shell read the
    // file.
    return found;
}

std::string WithoutTrailingSlash(std::string path) {
    // Stops at one character so that the root "/" survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool MakeFolders(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Parents are made first: for /a/b the call recurses into /a, whose slash at position 0 ends
    // the recursion.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST means something took the name after the first stat, so a second stat decides whether
    // it is a folder.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

std::string DocumentsFolder(bool create) {
    const std::string home = Home();
    std::string folder = Absolute(std::getenv("XDG_DOCUMENTS_DIR"));
    if (folder.empty()) folder = UserDirsEntry(home);
    if (folder.empty()) folder = home + "/Documents";
    folder = WithoutTrailingSlash(folder);
    if (create) MakeFolders(folder);
    return folder;
}

} // namespace rvk::framework
