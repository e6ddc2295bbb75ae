/*
 * Puts a whole file in place in one step: the bytes go to a temporary file in the target's folder
 * and are synced, a rename gives them the final name, and then the folder is synced. ReplaceFile
 * works through ReplaceFileLocked, which follows links and overwrites the real file, while
 * CreateNewFile takes the path as it stands and refuses a name in use. Failed steps leave their
 * reason in errno, which Fail turns into text, so no other call may come between the two.
 */
#include "framework/AtomicReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace rvk::framework {

namespace detail {

// realpath needs the file to exist, so a dangling link falls through to the loop, which ends at
// the first name that readlink cannot read as a link.
std::string RealTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    // A link to a file not made yet: follow the links by hand.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0) return current;
        target[n] = '\0';
        if (target[0] == '/') {
            current = target;
        } else {
            const size_t slash = current.find_last_of('/');
            // A relative link counts from the folder of the link itself: /a/link pointing to b/c
            // becomes /a/b/c.
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) +
                      target;
        }
    }
    return current;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name stays in the target's folder because a rename cannot cross file systems. For /d/f.txt,
// process 42, seed 7 and a first call it is /d/.f.txt.42.7.0.tmp.
std::string TempName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return dir + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(seed) + "." +
           std::to_string(counter++) + ".tmp";
}

// A new file beside target under a fresh hidden name, open for writing; -1 when none can be
// made.
int OpenTemp(const std::string& target, std::string& temp) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempName(target);
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already in use is worth another try; other errors would come back with the
        // next name too.
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Returns false so that it can end an || chain: the step fails and its reason is recorded in one
// expression.
bool Fail(std::string& error, const char* what) {
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

// Gives temp the name target unless target exists. A file system without the exclusive
// rename gets the same through a hard link, which never replaces either.
bool RenameNoReplace(const std::string& temp, const std::string& target) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These codes mean that the exclusive rename is not supported. Others, EEXIST among them, are
    // real answers and go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(temp.c_str(), target.c_str()) != 0) return false;
    unlink(temp.c_str());
    return true;
}

// Best effort: the file already has its name by now, so a failure here is not reported.
void SyncFolder(const std::string& path) {
    const int dir = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace

int ReplaceFileLocked(const std::string& path, const std::string& bytes, int modeFrom,
                      std::string& error) {
    const std::string target = RealTarget(path);
    struct stat old {};
    const bool hasMode =
        modeFrom >= 0 ? fstat(modeFrom, &old) == 0 : stat(target.c_str(), &old) == 0;
    std::string temp;
    int fd = OpenTemp(target, temp);
    if (fd < 0) {
        Fail(error, "create");
        return -1;
    }
    // Zeroed because an open file description lock requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Each step runs only while ok holds, so error keeps the first reason. The lock belongs to the
    // open file, not to its name, and so lasts through the rename.
    bool ok = fcntl(fd, F_OFD_SETLK, &lock) == 0 || Fail(error, "lock");
    ok = ok && (!hasMode || fchmod(fd, old.st_mode & 07777) == 0 || Fail(error, "chmod"));
    ok = ok && (WriteAll(fd, bytes) || Fail(error, "write"));
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && (fsync(fd) == 0 || Fail(error, "sync"));
    ok = ok && (rename(temp.c_str(), target.c_str()) == 0 || Fail(error, "rename"));
    if (!ok) {
        unlink(temp.c_str());
        close(fd);
        return -1;
    }
    // The rename itself is durable once the folder is synced.
    SyncFolder(target);
    // The caller owns the descriptor; closing it gives up the lock.
    return fd;
}

} // namespace detail

bool CreateNewFile(const std::string& path, const std::string& bytes, bool* taken,
                   std::string* error) {
    if (taken) *taken = false;
    std::string why;
    std::string temp;
    const int fd = detail::OpenTemp(path, temp);
    bool ok = fd >= 0 || detail::Fail(why, "create");
    ok = ok && (detail::WriteAll(fd, bytes) || detail::Fail(why, "write"));
    ok = ok && (fsync(fd) == 0 || detail::Fail(why, "sync"));
    if (fd >= 0) close(fd);
    if (ok && !detail::RenameNoReplace(temp, path)) {
        // errno still comes from the failed rename or link here, and must be read before anything
        // else can change it.
        if (taken) *taken = errno == EEXIST;
        ok = detail::Fail(why, "rename");
    }
    if (!ok) {
        // Without a descriptor, temp is only the last name tried and may belong to another file,
        // so it is not removed.
        if (fd >= 0) unlink(temp.c_str());
        if (error) *error = why;
        return false;
    }
    detail::SyncFolder(path);
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::string why;
    const int fd = detail::ReplaceFileLocked(path, bytes, -1, why);
    if (fd < 0) {
        if (error) *error = why;
        return false;
    }
    close(fd);
    return true;
}

} // namespace rvk::framework
