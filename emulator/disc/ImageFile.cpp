#include "ImageFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk::emulator {

std::shared_ptr<ImageFile> ImageFile::Open(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + path + (fd < 0 ? std::string(": ") + std::strerror(errno) : "");
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<ImageFile>(new ImageFile(fd, st.st_size));
}

ImageFile::~ImageFile() {
    ::close(m_fd);
}

void ImageFile::Read(int64_t offset, uint8_t* out, size_t size) const {
    std::memset(out, 0, size);
    if (offset < 0 || offset >= m_size) return;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(m_fd, out + done, size - done, offset + int64_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
}

} // namespace rvk::emulator
