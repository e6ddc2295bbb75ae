#include "CdTextPacks.h"

#include "SectorEncoder.h"

#include <algorithm>

namespace rvk::emulator {

namespace {

struct Writer {
    std::vector<uint8_t> out;
    unsigned sequence = 0;

    void Pack(uint8_t type, uint8_t track, uint8_t position, const uint8_t text[12]) {
        if (sequence >= CdTextPacks::kMaxPacks) return;
        uint8_t pack[CdTextPacks::kPackSize] = {};
        pack[0] = type;
        pack[1] = track;
        pack[2] = uint8_t(sequence++);
        pack[3] = position; // block number in bits 4-6, character position in 0-3
        std::copy(text, text + 12, pack + 4);
        uint16_t crc = SectorEncoder::Crc16(pack, 16);
        pack[16] = uint8_t(crc >> 8);
        pack[17] = uint8_t(crc);
        out.insert(out.end(), pack, pack + sizeof pack);
    }
};

} // namespace

std::vector<uint8_t> CdTextPacks::Build(const CdDisc& disc) {
    Writer w;
    const int first = disc.FirstTrackNumber(), last = disc.LastTrackNumber();
    // Block 0, then the further languages; sequence numbers run on from block to block.
    for (size_t b = 0; b <= disc.cdTextBlocks.size(); ++b) {
        const CdText& block = b == 0 ? disc.cdText : disc.cdTextBlocks[b - 1];
        if (block.Empty()) continue;
        const uint8_t blockBits = uint8_t(b << 4);
        for (int kind = 0; kind < CdText::KindCount; ++kind) {
            const auto& texts = block.texts[size_t(kind)];
            if (std::all_of(texts.begin(), texts.end(), [](const auto& t) { return t.empty(); }))
                continue;
            // The album's text, then each track's, each ended by a zero byte.
            struct Char {
                uint8_t byte, track, position;
            };
            std::vector<Char> stream;
            for (int t = 0; t <= last; ++t) {
                if (t > 0 && t < first) continue;
                std::string text = size_t(t) < texts.size() ? texts[size_t(t)] : std::string();
                for (size_t i = 0; i <= text.size(); ++i)
                    stream.push_back({i < text.size() ? uint8_t(text[i]) : uint8_t(0), uint8_t(t),
                                      uint8_t(std::min<size_t>(i, 15))});
            }
            for (size_t at = 0; at < stream.size(); at += 12) {
                uint8_t text[12] = {};
                for (size_t i = 0; i < 12 && at + i < stream.size(); ++i)
                    text[i] = stream[at + i].byte;
                w.Pack(uint8_t(0x80 + kind), stream[at].track,
                       uint8_t(blockBits | stream[at].position), text);
            }
        }
        if (block.genre >= 0) {
            uint8_t text[12] = {uint8_t(block.genre >> 8), uint8_t(block.genre)};
            w.Pack(0x87, 0, blockBits, text);
        }
    }
    return w.out;
}

} // namespace rvk::emulator
