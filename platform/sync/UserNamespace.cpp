#include "UserNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::sync {

std::string DefaultUserDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/rvk";
    return "/tmp/rvk-" + std::to_string(getuid());
}

int OpenUserDirectory(const std::string& path) {
    if (path.empty()) return -1;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // O_NOFOLLOW: a symbolic link planted at the path is refused, not followed.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsValidObjectName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace rvk::sync
