/*
 * Opens a file under a lock and reads, replaces or appends to it through the one descriptor that
 * carries that lock. Open loops until it holds a lock on the file the path currently names, or
 * fails; the other operations need that success first. Failures return false, and those of system
 * calls also leave a text for Error().
 */
#include "framework/LockedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/AtomicReplace.h"
#include "framework/MessagePump.h"
#include "sync/Clock.h"

namespace rvk::framework {

namespace {

constexpr uint32_t kRetryMs = 100;

bool SameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    // Device and inode together identify a file; a path that no longer exists counts as a
    // different file.
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

LockedFile::~LockedFile() {
    Close();
}

bool LockedFile::Fail(const char* what) {
    m_error = m_path + ": " + what + ": " + std::strerror(errno);
    return false;
}

bool LockedFile::Open(const std::string& path, bool create, uint32_t waitMs, bool readOnly) {
    Close();
    m_path = path;
    m_busy = false;
    m_readOnly = readOnly;
    m_error.clear();
    sync::Clock& clock = sync::Clock::Instance();
    const uint64_t deadline = clock.Milliseconds() + waitMs;
    for (;;) {
        const int fd =
            open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | (create ? O_CREAT : 0),
                 0666);
        if (fd < 0) return Fail("open");
        // The zeroed start and length, counted from the beginning, cover the whole file however
        // far it grows. The lock belongs to this open file description, so closing another
        // descriptor of the same file does not release it.
        struct flock lock {};
        lock.l_type = readOnly ? F_RDLCK : F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            if (SameFile(fd, path)) {
                m_fd = fd;
                return true;
            }
            close(fd);
            continue;
        }
        // Saved because close may overwrite errno, which both the test below and Fail depend on.
        const int why = errno;
        close(fd);
        if (why != EAGAIN && why != EACCES) {
            errno = why;
            return Fail("lock");
        }
        const uint64_t now = clock.Milliseconds();
        if (now >= deadline) {
            m_busy = true;
            m_error = path + ": locked by another program";
            return false;
        }
        // The wait is cut to the time left: with 30 ms to the deadline it asks for 30, not 100.
        // Messages are served meanwhile, so other handlers can run before Open returns.
        WaitAndPumpMessages(uint32_t(std::min<uint64_t>(kRetryMs, deadline - now)));
    }
}

bool LockedFile::Read(std::string& bytes) {
    bytes.clear();
    if (m_fd < 0) return false;
    char buffer[65536];
    for (off_t at = 0;;) {
        // Reads at an explicit offset, so the content comes from the start even after Append has
        // moved the file position.
        const ssize_t n = pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("read");
        if (n == 0) return true;
        bytes.append(buffer, size_t(n));
        at += n;
    }
}

bool LockedFile::Replace(const std::string& bytes) {
    if (m_fd < 0 || m_readOnly) return false;
    std::string why;
    const int fd = detail::ReplaceFileLocked(m_path, bytes, m_fd, why);
    if (fd < 0) {
        m_error = m_path + ": " + why;
        return false;
    }
    // Closed only after the new descriptor exists. A program that was waiting on the old file then
    // gets its lock, but the path names another file, so an opener using the SameFile test tries
    // again.
    close(m_fd);
    m_fd = fd;
    return true;
}

bool LockedFile::Append(const std::string& bytes) {
    if (m_fd < 0 || m_readOnly) return false;
    // The old length is both the place to write and the length to cut back to if the write fails.
    const off_t end = lseek(m_fd, 0, SEEK_END);
    if (end < 0) return Fail("seek");
    if (!detail::WriteAll(m_fd, bytes)) {
        // No torn line left behind (a full disk).
        const int why = errno;
        const bool cut = ftruncate(m_fd, end) == 0;
        (void)cut;
        // Put back because ftruncate may have changed errno, and Fail reports the cause of the
        // failed write.
        errno = why;
        return Fail("write");
    }
    if (fsync(m_fd) != 0) return Fail("sync");
    return true;
}

void LockedFile::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

} // namespace rvk::framework
