#pragma once
// CD-Text as the view lists, exports and prints it: the album's two texts and a row per track.
// Texts are the disc's Latin-1 bytes as they stand; a track past the document's 99 entries
// (track 99 of a full disc) has empty texts.
#include <array>
#include <string>
#include <vector>

#include "DiscInfoBlock.h"
#include "SessionEntry.h"
#include "TrackEntry.h"

namespace rvk::discview {

inline constexpr int kCdTextEntries = 99;
using CdTextArray = std::array<std::string, kCdTextEntries>;

struct CdTextInput {
    // Title, performer, genre, composer, songwriter, arranger; entry 0 is the album.
    const CdTextArray* fields[6];
    const DiscInfoBlock& info;
    const SessionEntry* sessions; // kTableSessions entries
    const TrackTableRows& tracks;
};

// The texts of entry n, empty past the arrays.
std::array<std::string, 6> CdTextOf(const CdTextInput& in, int n);

// The list's rows: tracks 1 to TrackCount, the number ("%d") and the six texts.
std::vector<std::array<std::string, 7>> CdTextListRows(const CdTextInput& in);
// Tracks plus their non-empty texts.
int CdTextPrintedLines(const CdTextInput& in);

// The export: the header names, then the album row and the rows of session 0's tracks.
std::vector<std::string> CdTextExportHeader();
std::vector<std::vector<std::string>> CdTextExportRows(const CdTextInput& in);

// A printed track: "%.2d   %.2d" of its session and number, then its text lines for the value
// column ("Title: ...", "Artist: ...", and the non-empty others).
struct CdTextPrintedTrack {
    std::string label;
    std::vector<std::string> lines;
};
// Every session's tracks in order, each track once.
std::vector<CdTextPrintedTrack> CdTextPrintedTracks(const CdTextInput& in);

// Paging of items of the given heights (in lines) under a header of top lines: the index of
// each page's first item. An item that would pass limit starts the next page, so none is cut
// at the page's end; every page takes at least one item.
std::vector<size_t> PageStarts(const std::vector<double>& heights, double top, double limit);

// Lines and LF or CR LF line ends of a disc text: its lines.
std::vector<std::string> SplitLines(const std::string& text);
// Latin-1 bytes as UTF-8, for the toolkit and the workbook.
std::string Latin1ToUtf8(const std::string& text);

} // namespace rvk::discview
