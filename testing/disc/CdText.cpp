#include "CdText.h"

#include "DiscTables.h"

namespace rvk::disc {

namespace {

constexpr uint32_t kPackSize = 18;
constexpr uint32_t kMaxPack = 256;

} // namespace

CdText DecodeCdText(Bytes reply) {
    CdText out;
    if (reply.size() < 4) return out;
    const size_t returned = std::min<size_t>(reply.size(), Be16(reply, 0) + 2);
    CdText::Texts* fields[5] = {&out.Title, &out.Performer, &out.Songwriter, &out.Composer,
                                &out.Arranger};
    std::string collecting[5];
    int chosenBlock = -1;
    for (uint32_t k = 0; k <= kMaxPack; ++k) {
        const size_t offset = 4 + size_t(k) * kPackSize;
        if (offset + kPackSize > returned) break;
        const Bytes pack = reply.subspan(offset, kPackSize);
        if (pack[2] != uint8_t(k)) break;
        const uint8_t type = pack[0];
        const int trackNumber = pack[1] & 0x7F;
        const uint8_t position = pack[3];
        if (position & 0x80) continue; // double-byte text
        // A later block would overwrite the texts with its own, leaving a mixture of languages.
        const int block = (position >> 4) & 7;
        if (chosenBlock < 0) chosenBlock = block;
        if (block != chosenBlock) continue;
        const Bytes text = pack.subspan(4, 12);
        if (type >= 0x80 && type <= 0x84) {
            const int field = type - 0x80;
            int completed = 0;
            for (uint8_t c : text) {
                if (c) {
                    collecting[field] += char(c);
                    continue;
                }
                // A text ending in this pack belongs to the pack's track plus the texts
                // already ended in it; one for a track past the last has no place.
                const int target = trackNumber + completed++;
                if (target < kCdTextTracks) (*fields[field])[target] = collecting[field];
                collecting[field].clear();
            }
        } else if (type == 0x87) {
            const int code = text[0] << 8 | text[1];
            if ((position & 15) == 0 && code < kCdTextGenreCount && trackNumber < kCdTextTracks)
                out.Genre[trackNumber] = CdTextGenres[code];
        }
    }
    return out;
}

} // namespace rvk::disc
