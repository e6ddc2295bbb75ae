#include "DvdStructure.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace rvk::emulator {

namespace {

void Put24(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 16), b[at + 1] = uint8_t(v >> 8), b[at + 2] = uint8_t(v);
}

void Header(std::vector<uint8_t>& out, size_t dataLength) {
    out.assign(4 + dataLength, 0);
    const size_t length = dataLength + 2;
    out[0] = uint8_t(length >> 8), out[1] = uint8_t(length);
}

// The layer descriptor: book type, size, layers and path, layer type, the data area's
// physical sectors. Parallel paths give each layer its own area; on an opposite path layer 1
// runs back from the complement of layer 0's end, so the area ends at the complement of the
// layer-0 sector where layer 1 ends.
bool PhysicalFormat(const CdDisc& d, uint8_t layer, std::vector<uint8_t>& out) {
    const bool two = d.dvd.layers > 1;
    if (layer > (two ? 1 : 0)) return false;
    Header(out, 2048);
    out[4] = uint8_t(d.BookType() << 4 | (d.IsDashDvd() ? 5 : 1)); // the book's version
    out[5] = 0x02;                                                 // 120 mm, 10.08 Mbit/s
    const uint8_t layerType = d.medium == MediumType::DvdRom ? 0x01 : d.Rewritable() ? 0x04 : 0x02;
    out[6] = uint8_t((two ? 0x20 : 0) | (two && d.dvd.oppositePath ? 0x10 : 0) | layerType);
    const uint32_t total = uint32_t(d.LeadOut());
    const uint32_t layer0 = uint32_t(d.Layer0Sectors());
    out[8] = 0, out[12] = 0, out[16] = 0;
    Put24(out, 9, kDvdFirstDataPsn);
    if (!two) {
        Put24(out, 13, kDvdFirstDataPsn + total - 1);
    } else if (!d.dvd.oppositePath) {
        Put24(out, 13, kDvdFirstDataPsn + (layer == 0 ? layer0 : total - layer0) - 1);
    } else {
        const uint32_t layer0End = kDvdFirstDataPsn + layer0 - 1;
        Put24(out, 13, ~(layer0End - (total - layer0) + 1) & 0xFFFFFF);
        Put24(out, 17, layer0End);
    }
    return true;
}

} // namespace

bool BuildDvdStructure(const CdDisc& d, uint8_t format, uint8_t layer, int32_t lba,
                       std::vector<uint8_t>& out) {
    switch (format) {
    case 0x00:
        return PhysicalFormat(d, layer, out);
    case 0x01: // copyright: the protection system and the regions it keeps out
        Header(out, 4);
        out[4] = d.dvd.css ? 0x01 : 0x00;
        out[5] = d.dvd.css ? d.dvd.regionMask : 0x00;
        return true;
    case 0x05: { // a sector's copyright management
        Header(out, 4);
        const bool scrambled = lba >= d.dvd.cssFirst && lba <= d.dvd.cssLast;
        out[4] = uint8_t(d.dvd.css ? 0x80 | (scrambled ? 0x40 : 0) : 0);
        return true;
    }
    case 0x0E: { // pre-recorded information: the media id in two 6-byte fields
        if (!d.IsDashDvd()) return false;
        Header(out, 64);
        const std::string& id = d.dvd.mediaId;
        for (size_t i = 0; i < 12 && i < id.size(); ++i)
            out[(i < 6 ? 21 : 29 - 6) + i] = uint8_t(id[i]);
        return true;
    }
    case 0x0F: { // time stamp of the -R kinds
        if (!d.IsDashDvd()) return false;
        Header(out, 18);
        std::memcpy(out.data() + 8, "20061219120000", 14);
        return true;
    }
    case 0x11: { // ADIP: maker, media type, revision
        if (!d.IsPlusDvd()) return false;
        Header(out, 256);
        std::memcpy(out.data() + 23, d.dvd.mediaId.data(),
                    std::min<size_t>(8, d.dvd.mediaId.size()));
        std::memcpy(out.data() + 31, d.dvd.mediaType.data(),
                    std::min<size_t>(3, d.dvd.mediaType.size()));
        out[34] = d.dvd.mediaRevision;
        return true;
    }
    case 0xC0: // write protection: none
        Header(out, 4);
        return true;
    default:
        return false;
    }
}

int DvdSpeedFactor(int code) {
    // Code 4 is never sent; taken as the fastest.
    static const int kFactors[] = {2, 5, 8, 12, 16, 16, 16};
    return code >= 0 && code < int(std::size(kFactors)) ? kFactors[code] : 16;
}

} // namespace rvk::emulator
