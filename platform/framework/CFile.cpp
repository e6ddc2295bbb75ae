/*
 * Wraps one POSIX file descriptor, where m_fd below zero means closed. Open first closes whatever
 * was open, and Read, Write and Seek answer a closed file with EBADF instead of making a system
 * call. Their failures are kept in m_error, while GetPosition and GetLength answer -1 and leave
 * m_error alone.
 */
#include "CFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::framework {

CFile::~CFile() {
    Close();
}

bool CFile::Open(const std::string& path, uint32_t flags) {
    Close();
    int mode = O_RDONLY;
    // modeRead is 0 and cannot be tested for, so reading is the default; modeReadWrite wins when
    // modeWrite is set too. For example, modeWrite | modeCreate opens with O_WRONLY | O_CREAT |
    // O_TRUNC.
    if (flags & modeReadWrite)
        mode = O_RDWR;
    else if (flags & modeWrite)
        mode = O_WRONLY;
    if (flags & modeCreate) {
        mode |= O_CREAT;
        if (!(flags & modeNoTruncate)) mode |= O_TRUNC;
    }
    int fd;
    do
        fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    // The path changes only on success: after a failed Open, GetFilePath still names the last file
    // that was opened.
    m_fd = fd;
    m_error = 0;
    m_path = path;
    return true;
}

size_t CFile::Read(void* buffer, size_t count) {
    if (m_fd < 0) {
        m_error = EBADF;
        return 0;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_error = errno;
            break;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

bool CFile::Write(const void* buffer, size_t count) {
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing would repeat forever: the device is full.
            m_error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

int64_t CFile::Seek(int64_t offset, SeekPosition from) {
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t at = m_fd < 0 ? off_t(-1) : ::lseek(m_fd, off_t(offset), whence);
    if (at < 0) {
        // No system call was made for a closed file, so errno would be stale there.
        m_error = m_fd < 0 ? EBADF : errno;
        return -1;
    }
    return int64_t(at);
}

int64_t CFile::GetPosition() const {
    return m_fd < 0 ? -1 : int64_t(::lseek(m_fd, 0, SEEK_CUR));
}

int64_t CFile::GetLength() const {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool CFile::Close() {
    if (m_fd < 0) return true;
    // The descriptor is gone after close whatever it returns; an EINTR is not retried.
    const int result = ::close(m_fd);
    // Cleared before the result is looked at, so a later Close cannot hit a descriptor number the
    // system has reused.
    m_fd = -1;
    if (result != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
    return true;
}

} // namespace rvk::framework
