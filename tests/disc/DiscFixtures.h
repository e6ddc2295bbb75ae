#pragma once
// Drive replies built byte by byte, for the decoders' tests, the document's tests and the fuzz
// targets' seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace discbytes {

// A full TOC reply for one session: A0, A1, A2, then one entry a point, each track a minute
// after the one before it, from 00:02:00.
inline std::vector<uint8_t> Toc(uint8_t firstBcd, uint8_t lastBcd,
                                const std::vector<uint8_t>& points,
                                uint8_t leadOutMinuteBcd = 0x99) {
    std::vector<uint8_t> toc(4, 0);
    auto entry = [&](uint8_t point, uint8_t pm, uint8_t ps, uint8_t control) {
        const uint8_t e[11] = {1, uint8_t(0x10 | control), 0, point, 0, 0, 0, 0, pm, ps, 0};
        toc.insert(toc.end(), e, e + 11);
    };
    entry(0xA0, firstBcd, 0, 4);
    entry(0xA1, lastBcd, 0, 4);
    entry(0xA2, leadOutMinuteBcd, 0, 4);
    int minute = 0;
    for (uint8_t p : points) {
        entry(p, uint8_t((minute / 10) << 4 | (minute % 10)), 0x02, 0);
        ++minute;
    }
    const size_t length = toc.size() - 2;
    toc[0] = uint8_t(length >> 8), toc[1] = uint8_t(length), toc[2] = 1, toc[3] = 1;
    return toc;
}

// A full-TOC reply of session 1: A0, A1, A2 and one audio track at 00:02:00, the lead-out at
// 10:00:00; the header names sessions 1 to lastSession.
inline std::vector<uint8_t> OneTrackToc(uint8_t lastSession) {
    std::vector<uint8_t> toc = {0, 0, 1, lastSession};
    auto entry = [&](uint8_t point, uint8_t pm, uint8_t ps) {
        const uint8_t e[11] = {1, 0x10, 0, point, 0, 0, 0, 0, pm, ps, 0};
        toc.insert(toc.end(), e, e + 11);
    };
    entry(0xA0, 0x01, 0);
    entry(0xA1, 0x01, 0);
    entry(0xA2, 0x10, 0);
    entry(0x01, 0x00, 0x02);
    toc[1] = uint8_t(toc.size() - 2);
    return toc;
}

// A CD-Text pack of the type for the track, with 12 text bytes, numbered after the packs
// before it.
inline void Pack(std::vector<uint8_t>& out, uint8_t type, uint8_t track, const char (&text)[13]) {
    const uint8_t seq = uint8_t((out.size() - 4) / 18);
    out.insert(out.end(), {type, track, seq, 0});
    out.insert(out.end(), text, text + 12);
    out.insert(out.end(), {0, 0});
}

// Sets a CD-Text reply's length word to its size.
inline void SetReplyLength(std::vector<uint8_t>& reply) {
    reply[0] = uint8_t((reply.size() - 2) >> 8), reply[1] = uint8_t(reply.size() - 2);
}

// A layer descriptor reply of READ DVD STRUCTURE format 0.
inline std::vector<uint8_t> Layer(uint8_t layers, uint32_t start, uint32_t end,
                                  uint32_t layer0End) {
    std::vector<uint8_t> s(20, 0);
    s[1] = 18;
    s[4] = 0x01;
    s[6] = layers;
    auto put = [&](int at, uint32_t v) {
        s[at] = uint8_t(v >> 16), s[at + 1] = uint8_t(v >> 8), s[at + 2] = uint8_t(v);
    };
    put(4 + 5, start);
    put(4 + 9, end);
    put(4 + 13, layer0End);
    return s;
}

// An ATIP reply of a CD-R (26 bytes of data follow the length), lead-in 97:24:00.
inline std::vector<uint8_t> CdrAtip() {
    std::vector<uint8_t> atip(28, 0);
    atip[1] = 26;
    atip[8] = 97, atip[9] = 24, atip[12] = 79;
    return atip;
}

} // namespace discbytes
