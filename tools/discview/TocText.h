#pragma once
// The table of contents as text: the screen's tab-separated text and the printed rows, built
// from the document's disc record, session table and track table. ISRCs come from row 0, where
// the ISRC search and the test files keep them.
#include <cstdint>
#include <string>
#include <vector>

#include "DiscInfoBlock.h"
#include "SessionEntry.h"
#include "TrackEntry.h"

namespace rvk::discview {

// A DVD's layers as disc identification found them.
struct DvdLayout {
    bool twoLayers = false;
    bool oppositePaths = false;
    uint32_t firstDataSector = 0;
    uint32_t layer0Last = 0; // last sector of layer 0
    uint32_t layer1Last = 0; // last sector of layer 1 (parallel paths: in its own numbering)
};

struct TocInput {
    const DiscInfoBlock& info;
    const SessionEntry* sessions; // kTableSessions entries
    const TrackTableRows& tracks;
    bool dvd = false;
    DvdLayout layout;
};

// The three fields above the text: sessions, tracks and the disc's length.
struct TocFields {
    std::string sessions, tracks, length;
};

TocFields BuildTocFields(const TocInput& in, bool msf);
// The text box's text (CR LF line ends).
std::string BuildTocText(const TocInput& in, bool msf);
// "None" as it stands, a 12-character code as CC-OOO-YY-NNNNN, anything else as it is.
std::string IsrcText(const char* isrc);

// One printed line: text at the left margin, at the length column and at the type column
// (each may be empty); a row takes 1.5 line heights.
struct PrintedRow {
    std::string left, length, type;
};
std::vector<PrintedRow> BuildTocRows(const TocInput& in, bool msf);

// The tracks the sessions' loops visit, bounded to the table: first and last of row s.
bool SessionTracks(const SessionEntry& session, int& first, int& last);

} // namespace rvk::discview
