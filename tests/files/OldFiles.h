/*
 * Builds an old file's bytes and the TestFile expected from reading them side by side, so that a
 * test can compare the two. WriteOld goes through the file in its stored order: each step appends
 * to an OldWriter and sets the matching expected value, while a Layout decides which sections are
 * present and in which form. The kCases rows pair a type and version with such a Layout. Since the
 * writer only appends, moving a step in WriteOld moves its section in the file.
 */
#pragma once
// Files of the older versions as the older-versions table lays them out, each with the value
// that the reader must make of it: a small file for each threshold, from both sides.
#include "TestFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace rvk::files::test {

enum class Block { Full, Short, Old };
// The short forms hold 202 track entries: TwoSession stores 40 bytes of each and adds three bytes
// for each of two sessions, OldTwoSession stores 24 bytes of each and no session bytes.
enum class Tables { Full, TwoSession, OldTwoSession };
enum class Tail { None, Type4, Type5Old, Type5 };

// What a file of one version holds, from the table.
struct Layout {
    Block block;
    bool copiesSessionCount;
    Tables tables;
    int outcomes;
    bool eightAnalogFloats; // type 5 before 2.0
    Tail tail;
    bool startSector, safeDisc, userValues, moduleVersion;
    // fifteenFold makes each stored point of series 10 and 13 count as fifteen; testsRunBit16
    // moves bit 16 of the stored word to bit 4, so 0x10001 is read as 0x11.
    bool fifteenFold, testsRunBit16; // type 5
    bool oldFileSystem;              // type 4 before 2.06 and 3.1
};

class OldWriter {
public:
    void Bytes(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    void U32(uint32_t v) {
        // Lowest byte first, whatever the host's byte order: 0x10011 goes out as 11 00 01 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    void Float(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // The single length byte holds for texts up to 254 bytes; 255 would be taken as the mark of a
    // longer prefix.
    void Text(const std::string& t) {
        out.push_back(uint8_t(t.size()));
        Bytes({reinterpret_cast<const uint8_t*>(t.data()), t.size()});
    }
    // Points c*100 + i of the channels, n each; the expected series get them `repeat` times.
    void Series(TestFile& expected, std::initializer_list<size_t> channels, uint32_t n,
                uint32_t repeat = 1) {
        U32(n);
        for (const size_t c : channels) {
            expected.Points[c].clear();
            for (uint32_t i = 0; i < n; ++i) {
                Float(float(c * 100 + i));
                // The expected series stops at kMaxPoints while the file still gets its n points:
                // 400 points with repeat 15 would make 6000.
                for (uint32_t k = 0; k < repeat && expected.Points[c].size() < kMaxPoints; ++k)
                    expected.Points[c].push_back(float(c * 100 + i));
            }
        }
    }
    std::vector<uint8_t> out;
};

struct Written {
    std::vector<uint8_t> bytes;
    TestFile expected;
};

// version must fit the nine bytes between the type and the id at offset 10; the zeroed header
// supplies the NULs after both texts.
inline Written WriteOld(uint8_t type, const char* version, const Layout& l,
                        uint32_t betaCount = 2) {
    OldWriter w;
    TestFile e;
    std::vector<uint8_t> header(kHeaderSize);
    header[0] = type;
    std::memcpy(&header[1], version, std::strlen(version));
    std::memcpy(&header[10], "OLD 7", 5);
    w.Bytes(header);
    e.AnalyzerId = "OLD 7";

    std::vector<uint8_t> block(kDiscInfoSize);
    // Values run from 1 to 50: none is zero, so a byte wrongly dropped or kept shows up, and the
    // track and session counts stay below 100, which the reader refuses.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i % 50 + 1);
    auto& b = e.DiscInfo;
    if (l.block == Block::Full) {
        w.Bytes(block);
        std::ranges::copy(block, b.begin());
    } else if (l.block == Block::Short) {
        w.Bytes(std::span(block).first(76));
        // The filler is part of the file but must not turn up in the expected block, whose bytes
        // from 76 on keep their defaults.
        w.Bytes(std::vector<uint8_t>(4, 0xEE));
        std::copy(block.begin(), block.begin() + 76, b.begin());
    } else {
        // This is the top byte of the four-byte time at 0x3C, so 0xC0 makes it negative and calls
        // for the sign extension below.
        block[0x3F] = 0xC0; // a test time before 1970
        w.Bytes(std::span(block).first(76));
        std::copy(block.begin(), block.begin() + 0x40, b.begin());
        for (const size_t unused : {0x12, 0x13, 0x19, 0x1A, 0x1B, 0x2A, 0x2B})
            b[unused] = 0;
        // The time grows from four to eight bytes: its new upper half at 0x40..0x43 is all sign
        // bits, and the six bytes stored at 0x40 move to 0x44.
        std::fill(b.begin() + 0x40, b.begin() + 0x44, 0xFF);
        std::copy(block.begin() + 0x40, block.begin() + 0x46, b.begin() + 0x44);
    }
    if (l.copiesSessionCount) b[0x4A] = b[0x18];

    std::vector<uint8_t> tables(kTrackTableSize + kSessionTableSize);
    for (size_t i = 0; i < tables.size(); ++i)
        tables[i] = uint8_t(i % 97);
    if (l.tables == Tables::Full) {
        w.Bytes(tables);
        std::copy(tables.begin(), tables.begin() + kTrackTableSize, e.TrackTable.begin());
        std::copy(tables.begin() + kTrackTableSize, tables.end(), e.SessionTable.begin());
    } else if (l.tables == Tables::TwoSession) {
        w.Bytes(std::span(tables).first(8080));
        w.Bytes(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
        std::copy(tables.begin(), tables.begin() + 8080, e.TrackTable.begin());
        // Session entries are 16 bytes long and take the stored bytes at offsets 12 to 14: 1, 2, 3
        // land at 12..14 and 4, 5, 6 at 28..30.
        for (int k = 0; k < 3; ++k) {
            e.SessionTable[12 + k] = uint8_t(1 + k);
            e.SessionTable[16 + 12 + k] = uint8_t(4 + k);
        }
    } else {
        w.Bytes(std::span(tables).first(4848));
        // Each 24-byte entry fills the front of a 40-byte one, so entry 1 moves from 24 to 40; the
        // last 16 bytes of each keep their defaults.
        for (size_t entry = 0; entry < 202; ++entry)
            std::copy(tables.begin() + 24 * entry, tables.begin() + 24 * entry + 24,
                      e.TrackTable.begin() + 40 * entry);
    }
    e.PrimaryDescriptor.fill(0x31);
    e.SupplementaryDescriptor.fill(0x32);
    w.Bytes(e.PrimaryDescriptor);
    w.Bytes(e.SupplementaryDescriptor);
    for (int k = 0; k < l.outcomes; ++k) {
        w.U32(uint32_t(0x100 + k));
        e.Outcomes[k] = uint32_t(0x100 + k);
    }
    w.Bytes(std::vector<uint8_t>{1, 0});
    e.IsoLevel1 = 1;
    w.Text("OLD DISC");
    e.DiscId = "OLD DISC";
    for (size_t k = 0; k < kErrorRateItems; ++k) {
        w.Float(float(k) + 0.5f);
        e.ErrorRateResults[k] = float(k) + 0.5f;
    }
    if (l.eightAnalogFloats) {
        // The stored order differs from that of AnalogResults: the first float, 0.75, goes to item
        // 12 and the last, 7.75, to item 20.
        const size_t items[8] = {12, 11, 19, 18, 10, 13, 17, 20}; // Ave TE, Ave FE, ...
        for (size_t k = 0; k < 8; ++k) {
            w.Float(float(k) + 0.75f);
            e.AnalogResults[items[k]] = float(k) + 0.75f;
        }
    }
    w.Series(e, {0, 1, 2, 3, 4, 5, 6}, 3);

    const auto analog = [&] {
        for (size_t k = 0; k < kAnalogItems; ++k) {
            w.Float(float(k) * 3);
            e.AnalogResults[k] = float(k) * 3;
        }
    };
    const auto words = [&](uint32_t runs, uint32_t runsRead) {
        w.U32(runs);
        e.TestsRun = runsRead;
        w.U32(1);
        e.ModuleData = 1;
        w.Text("SIG");
        e.DiscSignature = "SIG";
    };
    // These fields close the file in this order, and a flag that is off leaves its field out with
    // no placeholder. UserValues is created only when stored, so its absence is compared too.
    const auto end = [&] {
        if (l.safeDisc) {
            w.U32(1);
            e.SafeDiscFound = 1;
        }
        if (l.userValues) {
            auto& values = e.UserValues.emplace();
            for (size_t k = 0; k < kUserValues; ++k) {
                values[k] = "u" + std::to_string(k);
                w.Text(values[k]);
            }
        }
        if (l.moduleVersion) {
            w.Float(1.1f);
            e.ModuleVersion = 1.1f;
        }
    };
    if (l.tail == Tail::Type4) {
        analog();
        w.Series(e, {7, 8, 9, 10}, 2);
        words(0x10011, 0x10011);
        if (l.startSector) {
            w.U32(4350);
            e.TestStartSector = 4350;
        }
        end();
    } else if (l.tail == Tail::Type5Old) {
        // No analog block here: the eight floats before the error series take its place, and the
        // file ends with these two groups.
        w.Series(e, {11, 12}, 2);
        w.Series(e, {10, 13}, 2);
    } else if (l.tail == Tail::Type5) {
        analog();
        w.Series(e, {11, 12}, 2);
        w.Series(e, {10, 13}, betaCount, l.fifteenFold ? 15 : 1);
        w.Series(e, {7, 8, 9, 10}, 2);
        words(0x10001, l.testsRunBit16 ? 0x11 : 0x10001);
        w.U32(4350);
        e.TestStartSector = 4350;
        end();
    }
    // Runs last because only the expected block changes; the written bytes keep the old flags. A
    // later flag wins, and 0x44 must be tested before it is overwritten. With the Old pattern 0x48
    // holds 19, so with 0x7C clear byte 0x46 becomes 8, and 0x44 takes 39 from 0x26.
    if (l.oldFileSystem) {
        uint8_t fs = 2;
        if (b[0x44]) fs = 4;
        if (b[0x48]) fs = 8;
        if (b[0x7C]) fs = 32;
        b[0x44] = b[0x26];
        b[0x46] = fs;
    }
    return {w.out, e};
}

inline constexpr Block F = Block::Full, S = Block::Short, O = Block::Old;
inline constexpr Tables TF = Tables::Full, T2 = Tables::TwoSession, TO = Tables::OldTwoSession;
inline constexpr Tail N = Tail::None, T4 = Tail::Type4, T5o = Tail::Type5Old, T5 = Tail::Type5;

struct Case {
    uint8_t type;
    const char* version;
    Layout layout;
};

// {block, copies count, tables, outcomes, 8 floats, tail, start sector, SafeDisc, user values,
//  module version, 15-fold, bit 16, old file system}
inline const Case kCases[] = {
    {4, "v2.4.3", {F, 0, TF, 7, 0, T4, 1, 1, 1, 1, 0, 0, 0}},
    {4, "v2.4.2", {F, 0, T2, 7, 0, T4, 0, 1, 1, 1, 0, 0, 0}},
    {4, "v2.4", {F, 0, T2, 7, 0, T4, 0, 1, 1, 1, 0, 0, 0}},
    {4, "v2.3.9", {F, 0, T2, 7, 0, T4, 0, 1, 0, 0, 0, 0, 0}},
    {4, "v2.3.8", {S, 0, T2, 7, 0, T4, 0, 1, 0, 0, 0, 0, 0}},
    {4, "v2.3.7", {S, 0, T2, 7, 0, T4, 0, 1, 0, 0, 0, 0, 0}},
    {4, "v2.3.6", {S, 1, T2, 7, 0, T4, 0, 1, 0, 0, 0, 0, 0}},
    {4, "v2.3.3", {S, 1, T2, 7, 0, T4, 0, 1, 0, 0, 0, 0, 0}},
    {4, "v2.3.2", {S, 1, T2, 7, 0, T4, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v2.2.1", {S, 1, T2, 7, 0, T4, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v2.2", {S, 1, T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v2.1.9", {O, 1, T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v2.0.6", {O, 1, T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v2.0.5", {O, 1, T2, 5, 0, N, 0, 0, 0, 0, 0, 0, 1}},
    {4, "v2.0.4", {O, 1, TO, 5, 0, N, 0, 0, 0, 0, 0, 0, 1}},
    {4, "v2.5", {F, 0, TF, 7, 0, T4, 1, 1, 1, 1, 0, 0, 0}},
    {4, "v3.4", {F, 0, TF, 7, 0, T4, 1, 1, 0, 1, 0, 0, 0}},
    {4, "v3.3.9", {S, 0, TF, 7, 0, T4, 1, 1, 0, 0, 0, 0, 0}},
    {4, "v3.3.4", {S, 0, TF, 7, 0, T4, 1, 1, 0, 0, 0, 0, 0}},
    {4, "v3.3.3", {S, 1, TF, 7, 0, T4, 1, 1, 0, 0, 0, 0, 0}},
    {4, "v3.3.1", {S, 1, TF, 7, 0, T4, 1, 1, 0, 0, 0, 0, 0}},
    {4, "v3.3", {S, 1, TF, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v3.1.8", {S, 1, TF, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v3.1.7", {O, 1, TF, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v3.1", {O, 1, TF, 5, 0, N, 0, 0, 0, 0, 0, 0, 0}},
    {4, "v3.0.9", {O, 1, TO, 5, 0, N, 0, 0, 0, 0, 0, 0, 1}},
    {5, "v3.0.9", {F, 0, TF, 7, 0, T5, 1, 1, 1, 1, 0, 0, 0}},
    {5, "v3.0.8", {F, 0, T2, 7, 0, T5, 1, 1, 1, 1, 0, 0, 0}},
    {5, "v3.0.3", {F, 0, T2, 7, 0, T5, 1, 1, 1, 1, 0, 0, 0}},
    {5, "v3.0.2", {F, 0, T2, 7, 0, T5, 1, 1, 1, 0, 0, 0, 0}},
    {5, "v2.3.9", {F, 0, T2, 7, 0, T5, 1, 1, 1, 0, 0, 0, 0}},
    {5, "v2.3.8", {S, 0, T2, 7, 0, T5, 1, 1, 1, 0, 0, 0, 0}},
    {5, "v2.3.6", {S, 0, T2, 7, 0, T5, 1, 1, 1, 0, 0, 0, 0}},
    {5, "v2.3.5", {S, 0, T2, 7, 0, T5, 1, 1, 1, 0, 0, 1, 0}},
    {5, "v2.3.4", {S, 0, T2, 7, 0, T5, 1, 1, 1, 0, 1, 1, 0}},
    {5, "v2.3.3", {S, 0, T2, 7, 0, T5, 1, 1, 1, 0, 1, 1, 0}},
    {5, "v2.3.2", {S, 1, T2, 7, 0, T5, 1, 1, 1, 0, 1, 1, 0}},
    {5, "v2.2.6", {S, 1, T2, 7, 0, T5, 1, 1, 1, 0, 1, 1, 0}},
    {5, "v2.2.5", {S, 1, T2, 7, 0, T5, 1, 1, 0, 0, 1, 1, 0}},
    {5, "v2.2.3", {S, 1, T2, 7, 0, T5, 1, 1, 0, 0, 1, 1, 0}},
    {5, "v2.2.2", {S, 1, T2, 7, 0, T5, 1, 0, 0, 0, 1, 1, 0}},
    {5, "v2.0.2", {S, 1, T2, 7, 0, T5, 1, 0, 0, 0, 1, 1, 0}},
    {5, "v2.0", {S, 1, T2, 7, 0, T5, 1, 0, 0, 0, 1, 1, 0}},
    {5, "v1.9.9", {O, 1, T2, 7, 1, T5o, 0, 0, 0, 0, 0, 0, 0}},
};

} // namespace rvk::files::test
