/*
 * Copies the disc one region after another, handing the bytes of each read to the write callback
 * before the next read, so the image grows in region order. The first failed callback, or the
 * abort flag seen between steps, ends the copy and decides the result.
 */
#include "ImageCopy.h"

namespace rvk::image {

namespace {

constexpr uint32_t kProgressStep = 270;

float Percent(uint64_t position, uint32_t sectorCount) {
    return sectorCount ? float(double(position) / double(sectorCount) * 100.0) : 0.0f;
}

} // namespace

bool ShowsProgressAt(uint32_t position) {
    return position % kProgressStep == 0;
}

CopyEnd CopyImage(const ImageLayout& layout, uint32_t sectorCount, CopyIo& io, const bool& abort) {
    for (const ImageRegion& region : layout.Regions()) {
        if (abort) return CopyEnd::Cancelled;
        uint32_t p = region.lba, r = region.count;
        const uint32_t size = BlockSizeOf(region.form);
        auto copy = [&](uint32_t n) {
            const uint8_t* bytes = io.read(region.form, p, n);
            if (!bytes) return CopyEnd::ReadError;
            if (!io.write(bytes, size_t(n) * size)) return CopyEnd::WriteError;
            return CopyEnd::Done;
        };
        // Strictly greater, so a region's last read falls outside the loop: 50 blocks go as 25
        // here and 25 below.
        while (r > kCreateBlocksPerRead) {
            if (const CopyEnd end = copy(kCreateBlocksPerRead); end != CopyEnd::Done) return end;
            io.between();
            p += kCreateBlocksPerRead;
            r -= kCreateBlocksPerRead;
            // A second region starts anywhere: its position counts rounded down to a read.
            const uint32_t at = p - p % kCreateBlocksPerRead;
            // at is a multiple of 25 and must be one of 270 too, so within a region the display
            // moves at 1350, 2700 and so on.
            if (ShowsProgressAt(at)) io.progress(Percent(at, sectorCount));
            if (abort) return CopyEnd::Cancelled;
        }
        if (abort) return CopyEnd::Cancelled;
        if (r > 0) {
            if (const CopyEnd end = copy(r); end != CopyEnd::Done) return end;
            io.between();
        }
        io.progress(Percent(uint64_t(p) + r, sectorCount));
    }
    return CopyEnd::Done;
}

} // namespace rvk::image
