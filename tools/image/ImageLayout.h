#pragma once
// Where the blocks of a disc go in its image file, and how each is read: one layout for
// image creation, both verification workers and the disc sector viewer.
//
// An image holds raw blocks without header: the first session from block 0 up to its lead-out,
// then on a two-session disc (kinds 8 and 16) the second session right after it, one block
// less than its lead-out distance, with nothing for the gap. Addresses count from the first
// track of the first session.
#include <cstdint>
#include <vector>

namespace rvk::image {

// How a block is read: the analyzer's CD-DA read, the raw READ(12) read of 2352 bytes, or
// READ(10) of a 2048-byte DVD block.
enum class ReadForm : uint8_t { Cdda, Raw, Data };

inline constexpr uint32_t kCdBlockSize = 2352;
inline constexpr uint32_t kDvdBlockSize = 2048;
// Blocks per read of image creation (both media) and of verification (CD, DVD).
inline constexpr uint32_t kCreateBlocksPerRead = 25;
inline constexpr uint32_t kVerifyCdBlocksPerRead = 25;
inline constexpr uint32_t kVerifyDvdBlocksPerRead = 16;

constexpr uint32_t BlockSizeOf(ReadForm form) {
    return form == ReadForm::Data ? kDvdBlockSize : kCdBlockSize;
}
constexpr uint32_t BlockSizeOf(bool dvd) {
    return dvd ? kDvdBlockSize : kCdBlockSize;
}

// The facts of the disc the layout depends on, as absolute sector addresses.
struct DiscFacts {
    uint8_t discKind = 0;
    bool dvd = false;
    uint32_t firstTrackStart = 0; // the first track of the first session
    uint32_t firstLeadOut = 0;    // the first session's lead-out
    uint32_t secondStart = 0;     // the first track of the second session
    uint32_t secondLeadOut = 0;   // the second session's lead-out
};

struct ImageRegion {
    uint32_t lba = 0;        // the first block read, relative to the disc's first track
    uint32_t count = 0;      // blocks
    uint64_t imageBlock = 0; // where the region's first block sits in the image
    ReadForm form = ReadForm::Raw;

    bool operator==(const ImageRegion&) const = default;
};

class ImageLayout {
public:
    static ImageLayout ForDisc(const DiscFacts& facts);
    // True for the kinds whose image holds a second session (multi-session, CD Enhanced).
    static bool HasSecondRegion(uint8_t discKind);

    bool Dvd() const { return m_dvd; }
    // Bytes of one image block: 2352 on CD, 2048 on DVD.
    uint32_t BlockSize() const { return BlockSizeOf(m_dvd); }
    // One or two regions, in image order.
    const std::vector<ImageRegion>& Regions() const { return m_regions; }
    // The read form of a disc block: the first region's form up to the second region's start,
    // the second's from there on.
    ReadForm FormAt(uint32_t lba) const;
    // The first region is audio: the copy needs synchronising against another drive.
    bool AudioFirst() const { return !m_regions.empty() && m_regions[0].form == ReadForm::Cdda; }
    uint64_t ImageBlocks() const;
    uint64_t ImageBytes() const { return ImageBlocks() * BlockSize(); }
    // The byte position of an image block, in 64 bits (9,999,999 blocks pass 32 bits).
    uint64_t ByteOffset(uint64_t block) const { return block * BlockSize(); }

private:
    bool m_dvd = false;
    std::vector<ImageRegion> m_regions;
};

// The facts from a test document's disc record and tables (any type with the CD document's
// DiscInfo, TrackTable and SessionTable members).
template <class Document> DiscFacts DiscFactsOf(const Document& doc, bool dvd) {
    DiscFacts facts;
    facts.discKind = doc.DiscInfo.DiscKind;
    facts.dvd = dvd;
    auto trackOf = [](int first) { return first < 1 || first > 99 ? 1 : first; };
    facts.firstTrackStart = doc.TrackTable[0][trackOf(doc.SessionTable[0].FirstTrack)].Start;
    facts.firstLeadOut = doc.TrackTable[0][100].Start;
    facts.secondStart = doc.TrackTable[1][trackOf(doc.SessionTable[1].FirstTrack)].Start;
    facts.secondLeadOut = doc.TrackTable[1][100].Start;
    return facts;
}

} // namespace rvk::image
