/*
 * Turns the text of a cue sheet into a disc of one session, in stages that depend on each other. A
 * per-line callback first gathers the opened files and the tracks, with index times still counted
 * from the start of their file. A first loop then gives each track its disc address, and a second
 * takes the lengths from the addresses of neighbouring tracks. Validate checks the finished layout
 * last. A failure at any stage returns null with the reason in error.
 */
#include "CueSheet.h"

#include "CdAddress.h"
#include "DiscDescription.h"
#include "TextCodec.h"

#include <cctype>

namespace rvk::emulator {

namespace {

struct CueTrack {
    CdTrack track;
    size_t file = 0;
    // -1 means the index was not given: INDEX 00 may be missing, INDEX 01 may not.
    int32_t index0 = -1, index1 = -1; // sectors into the file
    int32_t extraPregap = 0;          // PREGAP: not in the file
    // Kept because placement and validation errors surface only after all lines are read.
    int line = 0;                     // of its TRACK
};

std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::shared_ptr<const CdDisc> CueSheet::Parse(const std::string& text, const std::string& baseDir,
                                              std::string& error) {
    auto disc = std::make_shared<CdDisc>();
    disc->recording = RecordingMode::Dao;
    std::vector<std::shared_ptr<ImageFile>> files;
    std::vector<CueTrack> tracks;
    auto fail = [](std::string& message, const std::string& why) {
        message = why;
        return false;
    };
    // Reads one line, whose words must not be empty. Every keyword from INDEX to FLAGS acts on the
    // last track added, so the order of lines carries meaning.
    auto line = [&](int number, const std::vector<std::string>& words, std::string& message) {
        const std::string key = Upper(words[0]);
        const size_t n = words.size();
        if (key == "REM") return true;
        if (key == "CATALOG" && n == 2) {
            disc->mcn = words[1];
        } else if (key == "FILE" && n >= 2) {
            if (n == 3 && Upper(words[2]) != "BINARY")
                return fail(message, "only BINARY files are read");
            const std::string& name = words[1];
            std::string path = !name.empty() && name[0] == '/' ? name : baseDir + "/" + name;
            auto file = ImageFile::Open(path, message);
            if (!file) return false;
            files.push_back(file);
        } else if (key == "TRACK" && n == 3) {
            if (files.empty()) return fail(message, "TRACK before FILE");
            auto v = ParseNumberIn(words[1], 1, 99);
            if (!v) return fail(message, "bad track number");
            CueTrack t;
            t.track.number = int(*v);
            // A track belongs to the latest FILE; later tracks share it until another FILE comes.
            t.file = files.size() - 1;
            const std::string mode = Upper(words[2]);
            if (mode == "AUDIO")
                t.track.mode = TrackMode::Audio, t.track.source.sectorSize = 2352;
            else if (mode == "MODE1/2352")
                t.track.mode = TrackMode::Mode1, t.track.source.sectorSize = 2352;
            else if (mode == "MODE2/2352")
                t.track.mode = TrackMode::Mode2Xa, t.track.source.sectorSize = 2352;
            else if (mode == "MODE1/2048")
                t.track.mode = TrackMode::Mode1, t.track.source.sectorSize = 2048;
            else
                return fail(message, "unsupported track mode '" + words[2] + "'");
            t.track.control = t.track.IsData() ? 4 : 0;
            t.line = number;
            tracks.push_back(t);
        } else if (key == "INDEX" && n == 3) {
            if (tracks.empty()) return fail(message, "INDEX before TRACK");
            auto index = ParseNumberIn(words[1], 0, 99);
            int32_t at = 0;
            // The time must contain a colon, a test that PREGAP does not make.
            if (!index || words[2].find(':') == std::string::npos ||
                !ParseSectorTime(words[2], at) || at > kMaxCdLeadOut)
                return fail(message, "bad INDEX");
            // Indexes 2 to 99 are checked but not kept; a repeated 0 or 1 replaces the earlier
            // one.
            if (*index == 0) tracks.back().index0 = at;
            if (*index == 1) tracks.back().index1 = at;
        } else if (key == "PREGAP" && n == 2) {
            int32_t gap = 0;
            if (tracks.empty() || !ParseSectorTime(words[1], gap) || gap < 0 || gap > kMaxCdLeadOut)
                return fail(message,
                            "bad PREGAP (0 to " + std::to_string(kMaxCdLeadOut) + " sectors)");
            tracks.back().extraPregap = gap;
        } else if (key == "ISRC" && n == 2) {
            if (tracks.empty()) return fail(message, "ISRC before TRACK");
            tracks.back().track.isrc = words[1];
        } else if (key == "FLAGS") {
            if (tracks.empty()) return fail(message, "FLAGS before TRACK");
            // Bits are added to what TRACK set: DCP on a data track gives 4 | 2 = 6. Other flags
            // are ignored.
            for (size_t i = 1; i < n; ++i) {
                std::string f = Upper(words[i]);
                if (f == "DCP")
                    tracks.back().track.control |= 2;
                else if (f == "PRE")
                    tracks.back().track.control |= 1;
                else if (f == "4CH")
                    tracks.back().track.control |= 8;
            }
        } else if ((key == "TITLE" || key == "PERFORMER" || key == "SONGWRITER") && n == 2) {
            int kind = key == "TITLE"       ? CdText::Title
                       : key == "PERFORMER" ? CdText::Performer
                                            : CdText::Songwriter;
            // Before the first TRACK a text belongs to the album, entry 0. A first title at track
            // 3 grows the list to 4 entries, leaving the skipped ones empty.
            size_t track = tracks.empty() ? 0 : size_t(tracks.back().track.number);
            auto& texts = disc->cdText.texts[size_t(kind)];
            if (texts.size() <= track) texts.resize(track + 1);
            texts[track] = words[1];
        }
        // Unknown keywords, and known ones whose word count fits no branch, also end here and are
        // ignored.
        return true;
    };
    if (!ReadLines(text, false, line, error)) return nullptr;
    if (tracks.empty()) {
        error = "no tracks";
        return nullptr;
    }
    // Place the tracks: files follow one another, PREGAPs push everything after them on. Sums
    // are taken in 64 bits: files may be any size, and nothing may end past what a CD holds.
    auto sectorsOf = [&](const CueTrack& t) {
        // The division drops an incomplete sector at the end of the file.
        return files[t.file]->Size() / int64_t(t.track.source.sectorSize);
    };
    auto beyond = [&](const CueTrack& t, int64_t lba) {
        if (lba <= kMaxCdLeadOut) return false;
        error = LineError(t.line, "track " + std::to_string(t.track.number) + " reaches LBA " +
                                      std::to_string(lba) + ", past the 100 minutes a CD holds");
        return true;
    };
    CdSession session;
    int64_t fileBase = 0, extra = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CueTrack& t = tracks[i];
        if (t.index1 < 0) {
            error =
                LineError(t.line, "track " + std::to_string(t.track.number) + " has no INDEX 01");
            return nullptr;
        }
        // The base moves on by the whole previous file, counted in the sector size of its last
        // track.
        if (i > 0 && t.file != tracks[i - 1].file) fileBase += sectorsOf(tracks[i - 1]);
        extra += t.extraPregap;
        const int32_t inFileGap = t.index0 >= 0 ? t.index1 - t.index0 : 0;
        // For one file, PREGAP 150, INDEX 00 at 900 and INDEX 01 at 1000 give start 1150, pregap
        // 250, firstLba 150 and fileFrom 1050. LBA 900 to 1049 are then not in the file, and LBA
        // 1050 is file sector 900.
        const int64_t start = fileBase + extra + t.index1;
        // Must precede the narrowing casts: index1 is not negative here, so firstLba cannot exceed
        // the checked start.
        if (beyond(t, start)) return nullptr;
        t.track.start = int32_t(start);
        t.track.pregap = t.extraPregap + inFileGap;
        // The first track's pregap reaches back to LBA -kMsfOffset, whatever its indexes say.
        if (i == 0) t.track.pregap = t.track.start + kMsfOffset;
        t.track.source.file = files[t.file];
        t.track.source.firstLba = int32_t(fileBase + extra);
        t.track.source.fileFrom = t.track.start - inFileGap;
    }
    // A separate loop, since a length needs the next track's start and pregap. Within one file a
    // track ends where the next pregap begins (1150 - 250 = 900 above); the last track of a file
    // runs to the file's end.
    for (size_t i = 0; i < tracks.size(); ++i) {
        CdTrack& t = tracks[i].track;
        int64_t end;
        if (i + 1 < tracks.size() && tracks[i + 1].file == tracks[i].file) {
            const CdTrack& next = tracks[i + 1].track;
            end = int64_t(next.start) - next.pregap;
        } else {
            end = t.source.firstLba + sectorsOf(tracks[i]);
        }
        if (beyond(tracks[i], end)) return nullptr;
        t.length = int32_t(end - t.start);
        // The session takes a copy, so the track must be complete by now.
        session.tracks.push_back(t);
    }
    session.leadOut = session.tracks.back().End();
    disc->sessions.push_back(session);
    int bad = 0;
    if (!disc->Validate(error, &bad)) {
        // Track numbers start at 1, so a bad of 0 matches none and the message stays without a
        // line.
        for (const CueTrack& t : tracks)
            if (t.track.number == bad) error = LineError(t.line, error);
        return nullptr;
    }
    return disc;
}

} // namespace rvk::emulator
