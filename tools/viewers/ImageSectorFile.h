#pragma once
// An image file read block by block at 64-bit offsets, for the image sector viewer. Plain C++
// on a POSIX file descriptor.
#include <cstdint>
#include <span>
#include <string>

namespace rvk::tools {

class ImageSectorFile {
public:
    ImageSectorFile() = default;
    ~ImageSectorFile();
    ImageSectorFile(const ImageSectorFile&) = delete;
    ImageSectorFile& operator=(const ImageSectorFile&) = delete;

    // Opens for reading; false when it cannot be opened (or is not a regular file).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads block number block (blocks of into.size() bytes) into into: the bytes read, fewer
    // at the end of the file (0 past it or on an error). Nothing is padded.
    size_t ReadBlock(uint64_t block, std::span<uint8_t> into) const;

private:
    int m_fd = -1;
};

} // namespace rvk::tools
