/*
 * Formats a disc's table of contents twice from the same input: as one running text and as rows
 * split into left, length and type parts. CDs go through EachCdSession, which hands each track and
 * each lead-out to the builder's callbacks. DVDs are handled in the builders themselves, by layer
 * count and track path. The two outputs differ in tabs and in some lines, so a change to one has
 * to be weighed for the other.
 */
#include "TocText.h"

#include <cstring>

#include "framework/TextFormat.h"

using rvk::framework::Format;

namespace rvk::discview {

namespace {

struct Msf {
    int m, s, f;
};

// The Part's MSF: no 150-frame offset.
Msf ToMsf(uint32_t sectors) {
    // There are 75 sectors to a second and 4500 to a minute: sector 0 is 00:00:00 and 16725 is
    // 03:43:00.
    return {int(sectors / 4500), int(sectors % 4500 / 75), int(sectors % 75)};
}

int SessionRows(const DiscInfoBlock& info) {
    // Capped because the result bounds the index into the session and track tables.
    return info.SessionCount < kTableSessions ? info.SessionCount : kTableSessions;
}

const char* Flag(const TrackEntry& track, int bit) {
    // bit is a position, not a mask. A Control of 6 gives "Yes" for bit 1, "No" for bit 0, and
    // counts as data because 4 is set.
    return track.Control & (1 << bit) ? "Yes" : "No";
}

unsigned long Ul(uint32_t v) {
    // The %lu format needs an unsigned long, which need not be the type behind uint32_t.
    return static_cast<unsigned long>(v);
}

// Visits each session row in order: the CD's tracks or the DVD's single track.
template <typename Track, typename LeadOut>
void EachCdSession(const TocInput& in, Track track, LeadOut leadOut) {
    for (int s = 0; s < SessionRows(in.info); ++s) {
        int first = 0, last = -1;
        // A session without tracks is skipped whole, its lead-out included.
        if (!SessionTracks(in.sessions[s], first, last)) continue;
        // The fourth argument is always taken from row 0, whatever the session; the builders read
        // the ISRC from it and everything else from the session's own row.
        for (int t = first; t <= last; ++t)
            track(s, t, in.tracks[s][t], in.tracks[0][t]);
        leadOut(s, in.tracks[s][kLeadOutEntry].Start);
    }
}

} // namespace

// Limits the range to tracks 1 to 99, so it can index the track table. An empty session with first
// and last track 0 becomes 1 to 0 and returns false; both outputs are written even then.
bool SessionTracks(const SessionEntry& session, int& first, int& last) {
    first = session.FirstTrack < 1 ? 1 : session.FirstTrack;
    last = session.LastTrack > 99 ? 99 : session.LastTrack;
    return first <= last;
}

std::string IsrcText(const char* isrc) {
    // Reads at most 12 characters, so the field needs no terminating zero when it is full.
    const std::string code(isrc, strnlen(isrc, 12));
    if (code == "None" || code.size() != 12) return code;
    // Groups of 2, 3, 2 and 5 characters: "USXYZ0512345" becomes "US-XYZ-05-12345". "None" and
    // codes of another length were returned unchanged above.
    return code.substr(0, 2) + "-" + code.substr(2, 3) + "-" + code.substr(5, 2) + "-" +
           code.substr(7);
}

TocFields BuildTocFields(const TocInput& in, bool msf) {
    TocFields f;
    f.sessions = Format("%d", in.info.Sessions);
    f.tracks = Format("%d", in.info.TrackCount);
    // A DVD's length is given in sectors even when msf is asked for.
    if (msf && !in.dvd) {
        const Msf m = ToMsf(in.info.SectorCount);
        f.length = Format("%.2d:%.2d:%.2d", m.m, m.s, m.f);
    } else {
        f.length = Format("%d", int(in.info.SectorCount));
    }
    return f;
}

std::string BuildTocText(const TocInput& in, bool msf) {
    std::string text;
    if (!in.dvd) {
        EachCdSession(
            in,
            [&](int, int t, const TrackEntry& e, const TrackEntry& isrcRow) {
                if (msf) {
                    const Msf a = ToMsf(e.Start), b = ToMsf(e.Length);
                    text += Format("\t%.2d\t%.2d\t%.2d:%.2d:%.2d\t%.2d:%.2d:%.2d\t", e.Session, t,
                                   a.m, a.s, a.f, b.m, b.s, b.f);
                } else {
                    text += Format("\t%.2d\t%.2d\t%-8lu\t%-8lu\t", e.Session, t, Ul(e.Start),
                                   Ul(e.Length));
                }
                text += e.Control & 4 ? "data\t" : "audio\t";
                text += std::string(Flag(e, 1)) + "\t" + Flag(e, 0) + "\t";
                text += IsrcText(isrcRow.Isrc) + "\r\n";
            },
            [&](int, uint32_t leadOut) {
                if (msf) {
                    const Msf m = ToMsf(leadOut);
                    text += Format("Leadout:\t%.2d:%.2d:%.2d\r\n\n", m.m, m.s, m.f);
                } else {
                    text += Format("Leadout:\t%lu", Ul(leadOut));
                }
                text += "\r\n\r\n";
            });
    } else {
        const DvdLayout& l = in.layout;
        for (int s = 0; s < SessionRows(in.info); ++s) {
            // A DVD session has its one track in entry 1 of its row; on a single layer the printed
            // track number is therefore the session's index plus one.
            const TrackEntry& e = in.tracks[s][1];
            const SessionEntry& session = in.sessions[s];
            if (!l.twoLayers) {
                text += Format("\t%.2d\t%.2d\t%-8lu\t%-8lu\t", e.Session, s + 1, Ul(e.Start),
                               Ul(session.Start));
                text += "data\r\n";
                text += Format("LeadOut:\t%lu\r\n\r\n", Ul(session.DvdEnd));
                continue;
            }
            text += Format("\t%.2d\t%.2d\t%-8lu\t%-8lu\t", e.Session, 1, Ul(l.firstDataSector),
                           Ul(l.layer0Last + 1));
            text += "data\t";
            // With opposite paths the second layer continues the first one's addresses: if
            // layer0Last is 1999999, the second row starts at 2000000 and one lead-out closes the
            // disc. Otherwise each layer counts from 0 and has its own lead-out.
            if (l.oppositePaths) {
                text += "\r\nMiddleZone:\r\n";
                text += Format("\t%.2d\t%.2d\t%-8lu\t%-8lu\t", 1, 2, Ul(l.layer0Last + 1),
                               Ul(in.info.SectorCount - l.layer0Last));
                text += "data\t";
                text += Format("\r\nLeadOut:\t%lu\r\n", Ul(in.info.SectorCount));
            } else {
                text += Format("\r\nLeadOutL0:\t%lu\r\n", Ul(l.layer0Last + 1));
                text += Format("\t%.2d\t%.2d\t%-8lu\t%-8lu\t", 1, 2, 0ul, Ul(l.layer1Last + 1));
                text += "data\t";
                text += Format("\r\nLeadOutL1:\t%lu\r\n", Ul(l.layer1Last + 1));
            }
        }
    }
    // This note exists only in the running text; BuildTocRows adds no row for it.
    if (in.info.SessionIncomplete == 1) text += "\r\nLast Session Is Incomplete";
    return text;
}

std::vector<PrintedRow> BuildTocRows(const TocInput& in, bool msf) {
    std::vector<PrintedRow> rows;
    if (!in.dvd) {
        EachCdSession(
            in,
            [&](int, int t, const TrackEntry& e, const TrackEntry& isrcRow) {
                PrintedRow row;
                // In MSF form start and length both go into left and the length part stays empty;
                // in sectors the length has its own part. Whoever prints the rows must accept
                // empty parts.
                if (msf) {
                    const Msf a = ToMsf(e.Start), b = ToMsf(e.Length);
                    row.left = Format("%.2d   %.2d\t%.2d:%.2d:%.2d\t\t%.2d:%.2d:%.2d\t\t",
                                      e.Session, t, a.m, a.s, a.f, b.m, b.s, b.f);
                } else {
                    row.left = Format("%.2d   %.2d\t%-8lu", e.Session, t, Ul(e.Start));
                    row.length = Format("%-8lu", Ul(e.Length));
                }
                row.type = e.Control & 4 ? "data\t\t\t" : "audio\t\t";
                row.type += std::string(Flag(e, 1)) + "\t\t\t" + Flag(e, 0) + "\t\t";
                row.type += IsrcText(isrcRow.Isrc);
                rows.push_back(row);
            },
            [&](int, uint32_t leadOut) {
                const Msf m = ToMsf(leadOut);
                // A lead-out row uses left alone.
                rows.push_back({msf ? Format("Leadout:\t%.2d:%.2d:%.2d", m.m, m.s, m.f)
                                    : Format("Leadout:\t%-8lu", Ul(leadOut)),
                                {},
                                {}});
            });
        return rows;
    }
    const DvdLayout& l = in.layout;
    const int sessions = SessionRows(in.info);
    for (int s = 0; s < sessions; ++s) {
        const TrackEntry& e = in.tracks[s][1];
        if (!l.twoLayers) {
            rows.push_back({Format("%.2d\t%.2d\t%-8lu\t\t%-8lu\t\t\t", e.Session, s + 1,
                                   Ul(e.Start), Ul(in.sessions[s].Start)) +
                                "data",
                            {},
                            {}});
            // Here a single-layer DVD gets one lead-out row, after the last session, where
            // BuildTocText writes one per session: three sessions make four rows.
            if (s == sessions - 1)
                rows.push_back({Format("LeadOut:\t%lu", Ul(in.sessions[s].DvdEnd)), {}, {}});
            continue;
        }
        rows.push_back({Format("%.2d\t%.2d\t%-8lu\t\t%-8lu\t\t", e.Session, 1,
                               Ul(l.firstDataSector), Ul(l.layer0Last + 1)) +
                            "data",
                        {},
                        {}});
        // Both kinds of two-layer disc give four rows per session, with the zone or lead-out
        // heading as a row of its own between the two layers.
        if (l.oppositePaths) {
            rows.push_back({"MiddleZone:", {}, {}});
            rows.push_back({Format("%.2d\t%.2d\t%-8lu\t\t%-8lu\t\t", 1, 2, Ul(l.layer0Last + 1),
                                   Ul(in.info.SectorCount - l.layer0Last)) +
                                "data",
                            {},
                            {}});
            rows.push_back({Format("LeadOut:\t%lu", Ul(in.info.SectorCount)), {}, {}});
        } else {
            rows.push_back({Format("LeadOutL0:\t%lu", Ul(l.layer0Last + 1)), {}, {}});
            rows.push_back(
                {Format("%.2d\t%.2d\t%-8lu\t%-8lu\t", 1, 2, 0ul, Ul(l.layer1Last + 1)) + "data\t",
                 {},
                 {}});
            rows.push_back({Format("LeadOutL1:\t%lu", Ul(l.layer1Last + 1)), {}, {}});
        }
    }
    return rows;
}

} // namespace rvk::discview
