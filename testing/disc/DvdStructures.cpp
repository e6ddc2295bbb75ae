/*
 * Decodes raw drive replies into small structs and works out the extent of a DVD's data from them.
 * The layer descriptors are decoded first; DvdDataAreaOf then turns their physical sector numbers
 * into addresses that count from the start of the data area. The media id likewise needs a format
 * first, which DvdMediaIdFormat picks from the current profile.
 */
#include "DvdStructures.h"

#include <algorithm>
#include <cstdio>

#include "DiscCodes.h"

namespace rvk::disc {

namespace {

constexpr uint32_t kFirstDataPsn = 0x30000;

// A sector number below the data area gives 0 instead of wrapping to a huge address.
uint32_t Address(uint32_t psn) {
    return psn >= kFirstDataPsn ? psn - kFirstDataPsn : 0;
}

// Sectors from the first physical sector to the last, both counted.
uint32_t Span(uint32_t first, uint32_t last) {
    return last >= first ? last - first + 1 : 0;
}

} // namespace

DvdDiscInformation DecodeDvdDiscInformation(Bytes info) {
    DvdDiscInformation d;
    d.FirstTrack = uint8_t(std::clamp<int>(ByteAt(info, 3), 1, kMaxTrack));
    d.LastTrack = uint8_t(std::clamp<int>(ByteAt(info, 6), d.FirstTrack, kMaxTrack));
    d.Sessions = uint8_t(std::clamp<int>(ByteAt(info, 4), 1, kMaxSession));
    d.LastSessionComplete = ((ByteAt(info, 2) >> 2) & 3) == 3;
    // The clamps above keep LastTrack at or above FirstTrack. With tracks 1 to 3 and an open last
    // session the count is 2; a lone track in an open session gives 0.
    const int tracks = d.LastTrack - d.FirstTrack + 1 - (d.LastSessionComplete ? 0 : 1);
    d.TrackCount = uint8_t(std::max(0, tracks));
    return d;
}

DvdLayer DecodeDvdLayer(Bytes physicalFormat) {
    const Bytes layer = Part(physicalFormat, 4, physicalFormat.size());
    DvdLayer d;
    d.BookType = ByteAt(layer, 0) >> 4;
    d.TwoLayers = (ByteAt(layer, 2) & 0x60) != 0;
    d.OppositePaths = (ByteAt(layer, 2) & 0x10) != 0;
    d.StartPsn = Be24(layer, 5);
    d.EndPsn = Be24(layer, 9);
    d.Layer0EndPsn = Be24(layer, 13);
    return d;
}

DvdDataArea DvdDataAreaOf(const DvdLayer& layer0, const std::optional<DvdLayer>& layer1) {
    DvdDataArea a;
    a.Start = Address(layer0.StartPsn);
    if (!layer0.TwoLayers) {
        // The end is one past the last sector: 0x30FFF gives 0x1000. A last sector below the data
        // area gives 0, not 1.
        a.End = layer0.EndPsn >= kFirstDataPsn ? Address(layer0.EndPsn) + 1 : 0;
        a.Layer0End = a.End;
    } else if (!layer0.OppositePaths) {
        a.Layer0End = layer0.EndPsn >= kFirstDataPsn ? Address(layer0.EndPsn) + 1 : 0;
        // Layer 1's length is added behind layer 0; without its descriptor the area ends with
        // layer 0.
        a.End = a.Layer0End + (layer1 ? Span(layer1->StartPsn, layer1->EndPsn) : 0);
    } else {
        a.Layer0End = layer0.Layer0EndPsn >= kFirstDataPsn ? Address(layer0.Layer0EndPsn) + 1 : 0;
        // An EndPsn of 0xFCFFFF has the 24-bit complement 0x030000; with layer 0 ending at
        // 0x22FFFF, each layer spans 0x200000 sectors and End is 0x400000.
        const uint32_t layer1Last = ~layer0.EndPsn & 0xFFFFFF;
        a.End = a.Layer0End + Span(layer1Last, layer0.Layer0EndPsn);
    }
    return a;
}

DvdTrack DecodeDvdTrackInformation(Bytes info) {
    return {Be32(info, 8), Be32(info, 24)};
}

uint8_t DvdCurrentProfile(Bytes configuration) {
    return ByteAt(configuration, 7);
}

uint8_t DvdMediaIdFormat(uint8_t profile) {
    // DVD-R, DVD-RW (restricted overwrite and sequential) and DVD-R DL.
    const bool preRecorded = profile == 17 || profile == 19 || profile == 20 || profile == 21;
    return preRecorded ? 0x0E : 0x11;
}

std::string DecodeDvdMediaId(Bytes s, uint8_t format) {
    if (format == 0x0E) {
        std::string text;
        // The id lies in two runs of six bytes, and the two bytes between them are skipped.
        for (const size_t at : {size_t(21), size_t(29)})
            for (size_t i = 0; i < 6; ++i)
                text += char(ByteAt(s, at + i));
        return text.substr(0, text.find('\0'));
    }
    char revision[8];
    std::snprintf(revision, sizeof revision, "%.3u", unsigned(ByteAt(s, 34)));
    return TextField(s, 23, 8) + " " + TextField(s, 31, 3) + " " + revision;
}

} // namespace rvk::disc
