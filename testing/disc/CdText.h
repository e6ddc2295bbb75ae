#pragma once
// The CD-Text of a READ TOC format 5 reply: 18-byte packs after a 4-byte header (type, track
// number, sequence number, block and character position, 12 text bytes, 2 CRC bytes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

// Texts of the album (0) and tracks 1 to 98.
inline constexpr int kCdTextTracks = 99;

namespace rvk::disc {

struct CdText {
    // A text the reply gave, by track; none where it gave none.
    using Texts = std::array<std::optional<std::string>, kCdTextTracks>;
    Texts Title, Performer, Songwriter, Composer, Arranger, Genre;
};

// Decodes the packs of a reply of which reply.size() bytes were asked for. Only the packs the
// drive returned count, however many it claims, and only those numbered in sequence from 0.
// Texts come from one block (one language): the first single-byte one.
CdText DecodeCdText(Bytes reply);

} // namespace rvk::disc
