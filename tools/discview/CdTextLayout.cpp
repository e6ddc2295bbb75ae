/*
 * Turns the disc's CD-Text arrays into list rows, export rows and printed tracks, and splits
 * printed items into pages. Each of these reads its texts through CdTextOf, which does the bounds
 * check. The list and the line count walk tracks 1 to TrackCount, while export and print take
 * their track ranges from SessionTracks. PageStarts knows nothing of CD-Text: it works on heights
 * that its caller has measured.
 */
#include "CdTextLayout.h"

#include "TocText.h"
#include "framework/TextFormat.h"

using rvk::framework::Format;

namespace rvk::discview {

std::array<std::string, 6> CdTextOf(const CdTextInput& in, int n) {
    std::array<std::string, 6> texts;
    if (n < 0 || n >= kCdTextEntries) return texts;
    // A null field array leaves its text empty, so callers always get six strings.
    for (size_t k = 0; k < 6; ++k)
        if (in.fields[k]) texts[k] = (*in.fields[k])[size_t(n)];
    return texts;
}

std::vector<std::array<std::string, 7>> CdTextListRows(const CdTextInput& in) {
    std::vector<std::array<std::string, 7>> rows;
    for (int n = 1; n <= in.info.TrackCount; ++n) {
        const auto texts = CdTextOf(in, n);
        std::array<std::string, 7> row;
        row[0] = Format("%d", n);
        for (size_t k = 0; k < 6; ++k)
            row[k + 1] = texts[k];
        rows.push_back(row);
    }
    return rows;
}

// A track with just a title and an artist counts as 3 lines, one without texts as 1.
int CdTextPrintedLines(const CdTextInput& in) {
    int lines = 0;
    for (int n = 1; n <= in.info.TrackCount; ++n) {
        ++lines;
        for (const std::string& t : CdTextOf(in, n))
            lines += t.empty() ? 0 : 1;
    }
    return lines;
}

std::vector<std::string> CdTextExportHeader() {
    return {"Trk", "Title", "Artist", "Genre", "Composer", "Songwriter", "Aranger"};
}

std::vector<std::vector<std::string>> CdTextExportRows(const CdTextInput& in) {
    const auto album = CdTextOf(in, 0);
    // The album row has three cells, whereas a track row has seven.
    std::vector<std::vector<std::string>> rows{{"Album", album[0], album[1]}};
    int first = 0, last = -1;
    // Without a usable session 0 the export is the album row alone; with tracks 1 to 12 it is 13
    // rows.
    if (in.info.SessionCount > 0 && SessionTracks(in.sessions[0], first, last)) {
        for (int t = first; t <= last; ++t) {
            const auto texts = CdTextOf(in, t);
            std::vector<std::string> row{Format("%d", t)};
            row.insert(row.end(), texts.begin(), texts.end());
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<CdTextPrintedTrack> CdTextPrintedTracks(const CdTextInput& in) {
    std::vector<CdTextPrintedTrack> tracks;
    // The session count is capped at the table's size, as it indexes sessions and tracks below.
    const int sessions =
        in.info.SessionCount < kTableSessions ? in.info.SessionCount : kTableSessions;
    static const char* const kLabels[] = {
        "Title: ", "Artist: ", "Genre: ", "Composer: ", "Songwriter: ", "Aranger: "};
    for (int s = 0; s < sessions; ++s) {
        int first = 0, last = -1;
        if (!SessionTracks(in.sessions[s], first, last)) continue;
        for (int t = first; t <= last; ++t) {
            const auto texts = CdTextOf(in, t);
            CdTextPrintedTrack track{Format("%.2d   %.2d", in.tracks[s][t].Session, t), {}};
            // Title and artist are printed even when empty, the other four only with a text. A
            // text with line breaks gives several lines, and only the first carries the label.
            for (size_t k = 0; k < 6; ++k)
                if (k < 2 || !texts[k].empty())
                    for (const std::string& line : SplitLines(kLabels[k] + texts[k]))
                        track.lines.push_back(line);
            tracks.push_back(track);
        }
    }
    return tracks;
}

// With top 2, limit 10 and heights 3, 4 and 5, the count reaches 9 after two items, the third
// would make 14, and the result is {0, 2}. No items still give one page.
std::vector<size_t> PageStarts(const std::vector<double>& heights, double top, double limit) {
    std::vector<size_t> starts{0};
    double count = top;
    for (size_t i = 0; i < heights.size(); ++i) {
        // An item taller than a page stays on the page it opens; without this test its index would
        // be added twice and leave an empty page.
        const bool pageHasItems = i > starts.back();
        if (count + heights[i] > limit && pageHasItems) {
            starts.push_back(i);
            count = top;
        }
        count += heights[i];
    }
    return starts;
}

// The text after the last LF is always a line, even if empty: "a\r\nb\n" gives "a", "b" and "",
// and an empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        size_t end = at;
        if (end > from && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(from, end - from));
    }
    lines.push_back(text.substr(from));
    return lines;
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The bytes must be read as unsigned, or those from 0x80 up could turn negative and pass as
    // ASCII. 0xE9 becomes 0xC3 0xA9.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace rvk::discview
