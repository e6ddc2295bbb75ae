#pragma once
// A read-only image file (ISO or BIN) that several tracks and threads read by offset.
#include <cstdint>
#include <memory>
#include <string>

namespace rvk::emulator {

class ImageFile {
public:
    // Null with a message when the file cannot be opened.
    static std::shared_ptr<ImageFile> Open(const std::string& path, std::string& error);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    int64_t Size() const { return m_size; }
    // Reads size bytes at offset; what lies past the end of the file reads as zeros.
    void Read(int64_t offset, uint8_t* out, size_t size) const;

private:
    ImageFile(int fd, int64_t size) : m_fd(fd), m_size(size) {}
    int m_fd;
    int64_t m_size;
};

} // namespace rvk::emulator
