/*
 * Opens a raw pseudo-terminal pair and makes its terminal side reachable through a COMn symbolic
 * link. Open builds up in steps (master, terminal, eventfd, folder, link) and any failing step
 * goes through Close, so a failed Open leaves no descriptor or link of its own. Close works from
 * the fields alone and resets them, so a second call does nothing.
 */
#include "PublishedPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::emulator {

namespace {
std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

bool PublishedPty::Open(const std::string& folder, int portNumber, speed_t initialSpeed,
                        std::string* error) {
    // The message is built as the argument, before Close runs, so errno still belongs to the call
    // that failed.
    auto fail = [&](std::string why) {
        Close();
        if (error) *error = std::move(why);
        return false;
    };
    if (portNumber < 1 || portNumber > 4) return fail("port number must be 1 to 4");
    if (folder.empty()) return fail("no folder for the port");

    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) return fail(ErrnoText("posix_openpt"));
    if (grantpt(master) != 0 || unlockpt(master) != 0) return fail(ErrnoText("unlockpt"));
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return fail(ErrnoText("ptsname"));
    terminal = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return fail(ErrnoText("open terminal"));
    // Raw from the start: an echoing line would hand our own output back as commands.
    termios t{};
    if (tcgetattr(slave, &t) != 0) return fail(ErrnoText("tcgetattr"));
    cfmakeraw(&t);
    cfsetispeed(&t, initialSpeed);
    cfsetospeed(&t, initialSpeed);
    if (tcsetattr(slave, TCSANOW, &t) != 0) return fail(ErrnoText("tcsetattr"));

    wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) return fail(ErrnoText("eventfd"));

    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(ErrnoText("mkdir"));
    std::string path = folder + "/COM" + std::to_string(portNumber);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        // Only a link left behind is replaced; anything else at that name is not ours.
        if (!S_ISLNK(st.st_mode)) return fail(path + " exists and is not a symbolic link");
        if (unlink(path.c_str()) != 0) return fail(ErrnoText("unlink"));
    }
    if (symlink(name, path.c_str()) != 0) return fail(ErrnoText("symlink"));
    // Set only once the symlink exists, so that Close after an earlier failure does not touch a
    // link it did not make.
    link = path;
    return true;
}

void PublishedPty::Close() {
    if (!link.empty()) {
        char target[256];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // Another instance may have replaced the link since; it is removed only while it still
        // points at our terminal. readlink adds no terminator, hence the explicit length.
        if (n >= 0 && std::string(target, size_t(n)) == terminal) unlink(link.c_str());
        link.clear();
    }
    for (int* fd : {&master, &slave, &wake}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    terminal.clear();
}

} // namespace rvk::emulator
