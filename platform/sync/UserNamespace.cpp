/*
 * Decides where the per-user folder lies, creates and vets it, and checks the names of objects
 * kept in it. OpenUserDirectory opens the folder first and then judges the open descriptor, so
 * what was checked is what the caller receives.
 */
#include "UserNamespace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::sync {

// The variable counts only as an absolute path; unset, empty or relative, it gives way to /tmp, as
// in /tmp/rvk-1000 for uid 1000.
std::string DefaultUserDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/rvk";
    return "/tmp/rvk-" + std::to_string(getuid());
}

int OpenUserDirectory(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& cause) {
        if (why) *why = cause;
        return -1;
    };
    const std::string folder = "the folder " + path;
    if (path.empty()) return fail("no folder is named");
    // A folder that exists already is accepted here and judged below. Only the last path component
    // is created, so its parent must exist.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(folder + " cannot be created: " + std::strerror(errno));
    // O_NOFOLLOW: a symbolic link planted at the path is refused, not followed.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved because lstat may overwrite errno.
        const int err = errno;
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return fail(path + " is a symbolic link, not a folder");
        if (err == ENOTDIR) return fail(path + " is not a folder");
        return fail(folder + " cannot be opened: " + std::strerror(err));
    }
    struct stat st {};
    std::string cause;
    if (fstat(fd, &st) != 0)
        cause = folder + " cannot be examined: " + std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        cause = path + " is not a folder";
    else if (st.st_uid != geteuid())
        cause = folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if ((st.st_mode & 077) != 0) {
        // The mask drops the file type bits: 040755 prints as 0755.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        cause = folder + " is open to other users (mode " + mode + ")";
    }
    if (!cause.empty()) {
        close(fd);
        return fail(cause);
    }
    return fd;
}

// An embedded NUL is refused because a C path would end there.
bool IsValidObjectName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace rvk::sync
