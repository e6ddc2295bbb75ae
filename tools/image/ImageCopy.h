#pragma once
// The copy of a disc into its image, region by region of the image layout, 25 blocks a read.
// Plain C++ over callbacks: the dialog gives the drive's reads, the file's writes, the message
// dispatch between reads and the progress display.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ImageLayout.h"

namespace rvk::image {

enum class CopyEnd { Done, ReadError, Cancelled, WriteError };

struct CopyIo {
    // Reads count blocks at lba in the form; the bytes (count × the form's block size) or null
    // when the read failed.
    std::function<const uint8_t*(ReadForm form, uint32_t lba, uint32_t count)> read;
    // Writes all bytes, or false.
    std::function<bool(const uint8_t* bytes, size_t length)> write;
    // Runs after each read and write: the windows are served; may set the abort flag.
    std::function<void()> between;
    // The percentage of the disc copied so far.
    std::function<void(float percent)> progress;
};

// Copies the layout's regions. The image ends at the last block read and written well: a
// failed read or write ends the copy without writing that block. abort is read after every
// read; sectorCount is the disc's, for the percentage.
CopyEnd CopyImage(const ImageLayout& layout, uint32_t sectorCount, CopyIo& io, const bool& abort);

// The progress shown for the position of a read: only at multiples of 270 blocks.
bool ShowsProgressAt(uint32_t position);

} // namespace rvk::image
