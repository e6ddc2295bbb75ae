#include "CdTextPacks.h"

#include "SectorEncoder.h"

#include <algorithm>

namespace rvk::emulator {

namespace {

// A pack before it is numbered: type, track, block and character position, text.
struct RawPack {
    uint8_t type, track, position;
    uint8_t text[12];
};

struct Writer {
    std::vector<uint8_t> out;
    unsigned sequence = 0;

    void Pack(const RawPack& raw) {
        if (sequence >= CdTextPacks::kMaxPacks) return;
        uint8_t pack[CdTextPacks::kPackSize] = {};
        pack[0] = raw.type;
        pack[1] = raw.track;
        pack[2] = uint8_t(sequence++);
        pack[3] = raw.position; // block number in bits 4-6, character position in 0-3
        std::copy(raw.text, raw.text + 12, pack + 4);
        uint16_t crc = SectorEncoder::Crc16(pack, 16);
        pack[16] = uint8_t(crc >> 8);
        pack[17] = uint8_t(crc);
        out.insert(out.end(), pack, pack + sizeof pack);
    }
};

// The text and genre packs of one block.
std::vector<RawPack> BlockPacks(const CdText& block, uint8_t blockBits, int first, int last) {
    std::vector<RawPack> packs;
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
            RawPack p{uint8_t(0x80 + kind),
                      stream[at].track,
                      uint8_t(blockBits | stream[at].position),
                      {}};
            for (size_t i = 0; i < 12 && at + i < stream.size(); ++i)
                p.text[i] = stream[at + i].byte;
            packs.push_back(p);
        }
    }
    if (block.genre >= 0)
        packs.push_back({0x87, 0, blockBits, {uint8_t(block.genre >> 8), uint8_t(block.genre)}});
    return packs;
}

constexpr size_t kSizePacks = 3;
constexpr int kBlocks = 8;

} // namespace

std::vector<uint8_t> CdTextPacks::Build(const CdDisc& disc) {
    const int first = disc.FirstTrackNumber(), last = disc.LastTrackNumber();
    // Block 0, then the further languages; sequence numbers run on from block to block.
    std::vector<std::pair<int, std::vector<RawPack>>> blocks;
    for (size_t b = 0; b <= disc.cdTextBlocks.size() && b < kBlocks; ++b) {
        const CdText& block = b == 0 ? disc.cdText : disc.cdTextBlocks[b - 1];
        if (block.Empty()) continue;
        blocks.emplace_back(int(b), BlockPacks(block, uint8_t(b << 4), first, last));
    }
    // Each block ends with its three size-information packs, which give every block's last
    // sequence number: numbered first, written after.
    // The size information is kept within the 256 packs; texts past the room are cut.
    size_t room = kMaxPacks - std::min(kMaxPacks, kSizePacks * blocks.size());
    for (auto& [b, packs] : blocks) {
        if (packs.size() > room) packs.resize(room);
        room -= packs.size();
    }
    uint8_t lastSequence[kBlocks] = {}, language[kBlocks] = {};
    unsigned next = 0;
    for (const auto& [b, packs] : blocks) {
        next += unsigned(packs.size()) + kSizePacks;
        lastSequence[b] = uint8_t(std::min<unsigned>(next, kMaxPacks) - 1);
        language[b] = 0x09; // English
    }
    Writer w;
    for (const auto& [b, packs] : blocks) {
        for (const RawPack& p : packs)
            w.Pack(p);
        uint8_t info[36] = {};
        info[0] = 0x00; // ISO 8859-1
        info[1] = uint8_t(first);
        info[2] = uint8_t(last);
        for (const RawPack& p : packs)
            ++info[4 + (p.type & 0x0F)];
        info[4 + 0x0F] = uint8_t(kSizePacks);
        std::copy(lastSequence, lastSequence + kBlocks, info + 20);
        std::copy(language, language + kBlocks, info + 28);
        for (size_t i = 0; i < kSizePacks; ++i) {
            RawPack p{0x8F, uint8_t(i), uint8_t(b << 4), {}};
            std::copy(info + 12 * i, info + 12 * i + 12, p.text);
            w.Pack(p);
        }
    }
    return w.out;
}

} // namespace rvk::emulator
