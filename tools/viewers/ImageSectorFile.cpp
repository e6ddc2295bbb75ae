/*
 * Reads an image file in blocks through one owned descriptor, which Open replaces, Close gives up
 * and the destructor releases. ReadBlock uses pread, so no file position is shared between calls.
 */
#include "ImageSectorFile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::tools {

ImageSectorFile::~ImageSectorFile() {
    Close();
}

bool ImageSectorFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void ImageSectorFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

size_t ImageSectorFile::ReadBlock(uint64_t block, std::span<uint8_t> into) const {
    if (m_fd < 0 || into.empty()) return 0;
    // Keeps block × size within off_t; a larger product would wrap and read the wrong place.
    if (block > uint64_t(std::numeric_limits<off_t>::max()) / into.size()) return 0;
    const off_t at = off_t(block * into.size());
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = ::pread(m_fd, into.data() + done, into.size() - done, at + off_t(done));
        // A signal is retried; end of file or another error ends the loop with the bytes so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

} // namespace rvk::tools
