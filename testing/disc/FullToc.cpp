/*
 * Decodes one session of a full TOC reply into a table indexed by track number. Entries are
 * fetched through FullTocEntry, which checks them against both the length word and the buffer, so
 * a short reply yields empty spans instead of reads past its end. DecodeFullToc fills in the
 * starts first, because a track's length depends on the start of the one after it.
 */
#include "FullToc.h"

#include <algorithm>

#include "Bcd.h"

namespace rvk::disc {

namespace {

uint32_t EntryFrames(Bytes e) {
    return MsfToFrames(BcdToBin(e[8]), BcdToBin(e[9]), BcdToBin(e[10]));
}

int TrackNumber(uint8_t bcd) {
    return std::clamp(BcdToBin(bcd), 1, kMaxTrack);
}

} // namespace

size_t FullTocBytes(Bytes reply) {
    // The length word does not count its own two bytes, hence the 2 added.
    return std::min<size_t>(reply.size(), Be16(reply, 0) + 2);
}

Bytes FullTocEntry(Bytes reply, uint32_t index) {
    const size_t offset = kFullTocHeader + size_t(index) * kFullTocEntry;
    if (offset + kFullTocEntry > FullTocBytes(reply)) return {};
    return reply.subspan(offset, kFullTocEntry);
}

uint8_t FullTocSessionCount(Bytes reply) {
    return uint8_t(std::clamp(int(ByteAt(reply, 3)) - int(ByteAt(reply, 2)) + 1, 1, kMaxSession));
}

std::optional<SessionToc> DecodeFullToc(Bytes reply, int session) {
    const Bytes a0 = FullTocEntry(reply, 0), a1 = FullTocEntry(reply, 1),
                a2 = FullTocEntry(reply, 2);
    if (a0.empty() || a1.empty() || a2.empty() || a0[3] != 0xA0 || a1[3] != 0xA1 || a2[3] != 0xA2)
        return std::nullopt;
    SessionToc toc;
    toc.DiscType = a0[9];
    toc.FirstTrack = uint8_t(TrackNumber(a0[8]));
    if (session == 1 && IsCdiDiscTypeByte(toc.DiscType)) toc.FirstTrack = 1;
    // A last track below the first is raised to it, so TrackCount is at least 1.
    toc.LastTrack = uint8_t(std::max(TrackNumber(a1[8]), int(toc.FirstTrack)));
    toc.TrackCount = uint8_t(toc.LastTrack - toc.FirstTrack + 1);
    toc.LeadOut = EntryFrames(a2);

    // An entry beyond the returned data, or a track number outside 1..99, is not taken.
    for (uint32_t i = 0; i < toc.TrackCount; ++i) {
        const Bytes e = FullTocEntry(reply, 3 + i);
        if (e.empty()) break;
        // The point is BCD: 0x12 is track 12. The range check also keeps the index inside Tracks.
        const int t = BcdToBin(e[3]);
        if (t < 1 || t > kMaxTrack) continue;
        TocTrack& track = toc.Tracks[t];
        track.Present = true;
        track.Start = EntryFrames(e);
        track.Control = e[1] & 15;
        track.Session = e[0];
        if (track.Control & 4)
            ++toc.DataTracks;
        else
            ++toc.AudioTracks;
    }
    for (int t = toc.FirstTrack; t <= toc.LastTrack; ++t) {
        // The last track runs to the lead-out. A next start at or below this one gives length 0
        // instead of wrapping.
        const uint32_t next = t == toc.LastTrack ? toc.LeadOut : toc.Tracks[t + 1].Start;
        toc.Tracks[t].Length = next > toc.Tracks[t].Start ? next - toc.Tracks[t].Start : 0;
    }
    toc.Start = toc.Tracks[toc.FirstTrack].Start;
    return toc;
}

bool FullTocOpensNextSession(Bytes reply, int lastTrack) {
    if (lastTrack < 0) return false;
    // With tracks 1 to 12, entries 3 to 14 are the tracks, so index 15 is the one after them.
    const Bytes next = FullTocEntry(reply, uint32_t(lastTrack) + 3);
    return !next.empty() && next[3] == 0xB0;
}

} // namespace rvk::disc
