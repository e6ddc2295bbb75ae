/*
 * Turns the lines of a disc description into a CdDisc, and hands .cue files to CueSheet instead.
 * Load reads the file, and Parse feeds its lines to one Parser, which fills a single disc and adds
 * each track to the session opened last. Form and range are checked as a value is read, while
 * rules that join several settings, such as medium and layers, wait for Finish because those
 * settings may come in any order. Finish runs once after the last line: it lays out the tracks,
 * fills in defaults and validates. The first error ends the parse with null and a message.
 */
#include "DiscDescription.h"

#include "CdAddress.h"
#include "CueSheet.h"
#include "TextCodec.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

namespace rvk::emulator {

namespace {

// A bare name gives ".", "/a.disc" gives "/" rather than an empty string, and "x/y.disc" gives
// "x", so Resolve can append '/' and a file name to the result in each case.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Resolve(const std::string& baseDir, const std::string& file) {
    return !file.empty() && file[0] == '/' ? file : baseDir + "/" + file;
}

// Other spellings, "YES" included, return false and leave out as it was. In the accepted cases the
// comma operator stores the value before true is returned.
bool YesNo(const std::string& v, bool& out) {
    if (v == "yes" || v == "1") return out = true, true;
    if (v == "no" || v == "0") return out = false, true;
    return false;
}

// A name's position in its list is the index of the profile or text array it fills, so reordering
// a list would send values to the wrong slot without any error.
const char* const kErrorNames[] = {"e11", "e21", "e31", "e12", "e22", "e32"};
const char* const kParityNames[] = {"pi", "pif", "po", "pof", "uncorrectable"};
const char* const kAnalogNames[] = {"reflectivity", "i3",    "i11",     "beta",
                                    "jitter",       "focus", "tracking"};
const char* const kTextNames[] = {"title", "performer", "songwriter", "composer", "arranger"};

template <size_t N> int IndexOf(const char* const (&names)[N], const std::string& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == names[i]) return int(i);
    return -1;
}

std::optional<MediumType> DvdMedium(const std::string& name) {
    static const std::pair<const char*, MediumType> kDvds[] = {
        {"dvd-rom", MediumType::DvdRom},     {"dvd-r", MediumType::DvdR},
        {"dvd-rw", MediumType::DvdRw},       {"dvd+r", MediumType::DvdPlusR},
        {"dvd+rw", MediumType::DvdPlusRw},   {"dvd-r-dl", MediumType::DvdRDl},
        {"dvd+r-dl", MediumType::DvdPlusRDl}};
    for (const auto& [text, medium] : kDvds)
        if (name == text) return medium;
    return std::nullopt;
}

// Holds what must outlive a single line. Lines have to arrive in file order, since a track joins
// the latest session and takes the next number, and disc is ready for use only after Finish has
// returned true.
class Parser {
public:
    Parser(std::string baseDir) : m_baseDir(std::move(baseDir)) {}

    // number: the line's number, for errors found only once the disc is laid out.
    bool Line(int number, const std::vector<std::string>& w, std::string& error);
    bool Finish(std::string& error);
    bool FinishDvd(std::string& error);
    std::shared_ptr<CdDisc> disc = std::make_shared<CdDisc>();

private:
    bool Disc(const std::vector<std::string>& w, std::string& error);
    // The settings only a DVD takes; false when the key is none of them.
    bool DvdSetting(const KeyValue& kv, bool& ok, std::string& error);
    // m_dvdSettings notes that a DVD key appeared at all, so even css=no makes Finish refuse a CD.
    // m_layersGiven tells a written layers= from the default, which FinishDvd may replace.
    bool m_dvdSettings = false, m_layersGiven = false;
    bool Track(const std::vector<std::string>& w, std::string& error);
    bool Text(const std::vector<std::string>& w, std::string& error);
    template <size_t N>
    bool Profile(const std::vector<std::string>& w, const char* const (&names)[N],
                 PiecewiseProfile* profiles, bool bySector, std::string& error);

    std::string m_baseDir;
    // One flag per track, in the same order as m_trackLines. LayOutDisc needs it because t.start
    // alone can't tell a written start=0 from one left out.
    std::vector<bool> m_startGiven;
    std::vector<int> m_trackLines; // the line of each track, in disc order
    int m_line = 0;
    // Runs on across sessions: if session 1 ends with track 3, session 2 begins with track 4. A
    // point= setting changes tocPoint but not this count.
    int m_nextTrack = 1;
};

// Dispatches on the first word, so w must hold at least one. Returning false means error has been
// set.
bool Parser::Line(int number, const std::vector<std::string>& w, std::string& error) {
    m_line = number;
    const std::string& what = w[0];
    if (what == "disc") return Disc(w, error);
    if (what == "session") {
        if (w.size() != 1) return error = "session takes no values", false;
        CdSession s;
        s.number = int(disc->sessions.size()) + 1;
        disc->sessions.push_back(s);
        return true;
    }
    if (what == "track") return Track(w, error);
    if (what == "mcn") {
        if (w.size() != 2) return error = "mcn needs its 13 digits", false;
        disc->mcn = w[1];
        return true;
    }
    if (what == "atip") {
        // A bare atip line is enough to mark the ATIP present. FinishDvd later refuses it on a
        // DVD, whatever the line held.
        disc->atip.present = true;
        for (size_t i = 1; i < w.size(); ++i) {
            KeyValue kv = SplitKeyValue(w[i]);
            if (kv.key == "lead-in") {
                int m, s, f;
                char c1, c2;
                std::istringstream in(kv.value);
                // The peek refuses trailing text, and the ranges keep the values within the
                // uint8_t fields: 97:15:74 passes, 97:15:75 does not, as frames run from 0 to 74.
                if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || m < 0 || m > 99 ||
                    s < 0 || s > 59 || f < 0 || f > 74 || in.peek() != EOF)
                    return error = "bad lead-in time '" + kv.value + "'", false;
                disc->atip.leadInM = uint8_t(m), disc->atip.leadInS = uint8_t(s),
                disc->atip.leadInF = uint8_t(f);
            } else if (kv.key == "last-lead-out") {
                auto v = ParseNumberIn(kv.value, 0, 99);
                if (!v) return error = "bad last-lead-out minute '" + kv.value + "'", false;
                disc->atip.lastLeadOutMinute = uint8_t(*v);
            } else {
                return error = "unknown atip setting '" + w[i] + "'", false;
            }
        }
        return true;
    }
    if (what == "cdtext") return Text(w, error);
    if (what == "skew") {
        int32_t lba = 0;
        // v stays empty unless the line has exactly three words, so the test below stops before it
        // reads w[1] on a shorter line.
        auto v = w.size() == 3 ? ParseNumberIn(w[2], -1000, 1000) : std::nullopt;
        if (!v || !ParseSectorTime(w[1], lba) || lba < -kMsfOffset || lba > kMaxDiscSectors)
            return error = "skew needs an LBA and a skew of -1000 to 1000", false;
        auto& list = disc->skewFrom;
        // Keeps the list in ascending LBA order with one entry per LBA. With entries at 100 and
        // 300, a line for 200 goes in before 300, and a second line for 300 replaces the old skew.
        auto at = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.first >= lba; });
        if (at != list.end() && at->first == lba)
            at->second = int32_t(*v);
        else
            list.insert(at, {lba, int32_t(*v)});
        return true;
    }
    if (what == "errors")
        return Profile(w, kErrorNames, disc->profiles.errors.data(), false, error);
    if (what == "parity")
        return Profile(w, kParityNames, disc->profiles.parity.data(), true, error);
    if (what == "analog")
        return Profile(w, kAnalogNames, disc->profiles.analog.data(), false, error);
    return error = "unknown entry '" + what + "'", false;
}

// A disc line may carry several settings, and a repeated key overrides the earlier value. Branches
// that only clear ok share the "bad value" message at the end of the loop; the others write their
// own and return.
bool Parser::Disc(const std::vector<std::string>& w, std::string& error) {
    for (size_t i = 1; i < w.size(); ++i) {
        KeyValue kv = SplitKeyValue(w[i]);
        bool ok = true;
        if (kv.key == "name") {
            disc->name = kv.value;
        } else if (kv.key == "volume") {
            // Verbatim, so a test can hand the program any identifier bytes it must cope with.
            if (kv.value.size() > CdDisc::kVolumeFieldLength)
                return error = "volume= holds at most 40 bytes", false;
            disc->volumeField = kv.value;
            // Shorter names are filled up with spaces, so a volume field that was given has its
            // full fixed length.
            disc->volumeField.resize(CdDisc::kVolumeFieldLength, ' ');
        } else if (kv.key == "medium") {
            if (kv.value == "cd-rom")
                disc->medium = MediumType::CdRom;
            else if (kv.value == "cd-r")
                disc->medium = MediumType::CdR;
            else if (kv.value == "cd-rw")
                disc->medium = MediumType::CdRw;
            else if (auto dvd = DvdMedium(kv.value))
                disc->medium = *dvd;
            else
                ok = false;
        } else if (kv.key == "recording") {
            if (kv.value == "pressed")
                disc->recording = RecordingMode::Pressed;
            else if (kv.value == "dao")
                disc->recording = RecordingMode::Dao;
            else if (kv.value == "tao")
                disc->recording = RecordingMode::Tao;
            else if (kv.value == "packet")
                disc->recording = RecordingMode::FixedPacket;
            else if (kv.value == "packet-variable")
                disc->recording = RecordingMode::VariablePacket;
            else
                ok = false;
        } else if (kv.key == "disc-type") {
            auto v = ParseNumberIn(kv.value, 0, 255);
            if ((ok = bool(v))) disc->discType = uint8_t(*v);
        } else if (kv.key == "open") {
            ok = YesNo(kv.value, disc->open);
        } else if (kv.key == "blank") {
            ok = YesNo(kv.value, disc->blank);
        } else if (kv.key == "unreadable-toc") {
            ok = YesNo(kv.value, disc->unreadableToc);
        } else if (DvdSetting(kv, ok, error)) {
            if (!error.empty()) return false;
        } else if (kv.key == "skew") {
            auto v = ParseNumberIn(kv.value, -1000, 1000);
            if ((ok = bool(v))) disc->skew = int32_t(*v);
        } else {
            return error = "unknown disc setting '" + w[i] + "'", false;
        }
        if (!ok) return error = "bad value in '" + w[i] + "'", false;
    }
    return true;
}

// The return value says whether the key belongs here, ok whether its value was good, so a bad
// value still returns true and Disc reports it. Whether the setting suits the medium is left to
// FinishDvd, because medium= may come later.
bool Parser::DvdSetting(const KeyValue& kv, bool& ok, std::string& error) {
    DvdLayout& d = disc->dvd;
    const std::string& v = kv.value;
    if (kv.key == "layers") {
        auto n = ParseNumberIn(v, 1, 2);
        if ((ok = bool(n))) d.layers = int(*n);
        m_layersGiven = true;
    } else if (kv.key == "path") {
        ok = v == "parallel" || v == "opposite";
        d.oppositePath = v == "opposite";
    } else if (kv.key == "layer0") {
        auto n = ParseNumberIn(v, 1, kMaxDiscSectors);
        if ((ok = bool(n))) d.layer0Sectors = int32_t(*n);
    } else if (kv.key == "css") {
        ok = YesNo(v, d.css);
    } else if (kv.key == "video") {
        ok = YesNo(v, d.video);
    } else if (kv.key == "region") {
        // The regions the disc plays in, as 1,2,...; the structure holds those it does not.
        d.regionMask = 0xFF;
        std::istringstream in(v);
        for (std::string r; ok && std::getline(in, r, ',');) {
            auto n = ParseNumberIn(r, 1, 8);
            // Region n clears bit n - 1: region=1,2 turns 0xFF into 0xFC. Listing all eight gives
            // 0, which FinishDvd treats like no region setting.
            if ((ok = bool(n))) d.regionMask &= uint8_t(~(1u << (*n - 1)));
        }
    } else if (kv.key == "media-id") {
        // MAKER/TYPE/REVISION on the + kinds, a text of up to 12 characters on the others.
        std::vector<std::string> parts;
        std::istringstream in(v);
        for (std::string p; std::getline(in, p, '/');)
            parts.push_back(p);
        // Three parts, as in RVKEMU/R01/1, make the + form. Two or four parts fall to the other
        // branch, where the slash itself makes them bad. FinishDvd checks the form against the
        // medium.
        if (parts.size() == 3) {
            auto revision = ParseNumberIn(parts[2], 0, 255);
            ok = revision && !parts[0].empty() && parts[0].size() <= 8 && parts[1].size() <= 3;
            if (ok)
                d.mediaId = parts[0], d.mediaType = parts[1], d.mediaRevision = uint8_t(*revision);
        } else {
            ok = !v.empty() && v.size() <= 12 && v.find('/') == std::string::npos;
            d.mediaId = v;
        }
    } else if (kv.key == "css-sectors") {
        // "100-200" is a range with both ends included. A lone "100" has no dash, so substr takes
        // the whole text and the same number serves as first and last.
        const size_t dash = v.find('-');
        auto first = ParseNumberIn(v.substr(0, dash), 0, kMaxDiscSectors);
        auto last = dash == std::string::npos
                        ? first
                        : ParseNumberIn(v.substr(dash + 1), 0, kMaxDiscSectors);
        if ((ok = first && last && *first <= *last))
            d.cssFirst = int32_t(*first), d.cssLast = int32_t(*last);
    } else if (kv.key == "capacity") {
        auto n = ParseNumberIn(v, 1, kMaxDiscSectors);
        if ((ok = bool(n))) d.capacity = int32_t(*n);
    } else {
        return false;
    }
    m_dvdSettings = true;
    error.clear();
    return true;
}

// Reads the settings into a local track and appends it only when all is well. The image is opened
// after the loop, so offset=, sector= and length= count wherever they stand on the line.
bool Parser::Track(const std::vector<std::string>& w, std::string& error) {
    if (w.size() < 2) return error = "track needs its mode (audio, mode1, mode2)", false;
    // A description with a single session may leave out its session line.
    if (disc->sessions.empty()) disc->sessions.push_back(CdSession{});
    CdSession& session = disc->sessions.back();
    CdTrack t;
    t.number = m_nextTrack++;
    if (w[1] == "audio")
        t.mode = TrackMode::Audio;
    else if (w[1] == "mode1")
        t.mode = TrackMode::Mode1;
    else if (w[1] == "mode2")
        t.mode = TrackMode::Mode2Xa;
    else
        return error = "unknown track mode '" + w[1] + "'", false;
    // Bit 4 marks data, and copy= and pre-emphasis= add bits 2 and 1 below: an audio track with
    // both has 3, a data track with copy=yes has 6. A "no" adds nothing and clears nothing.
    t.control = t.IsData() ? 4 : 0;
    // The first track of a session gets a pregap of kMsfOffset sectors and later ones get none,
    // unless pregap= says otherwise.
    t.pregap = session.tracks.empty() ? kMsfOffset : 0;
    bool haveLength = false, startGiven = false;
    std::string image;
    int64_t offset = 0;
    for (size_t i = 2; i < w.size(); ++i) {
        KeyValue kv = SplitKeyValue(w[i]);
        bool ok = true, flag = false;
        // Sector values within what a disc holds, so that the layout cannot overflow.
        auto sectors = [&](int32_t& out, int32_t low) {
            if (!ParseSectorTime(kv.value, out))
                return error = "bad value in '" + w[i] + "'", false;
            // An absolute time counts from kMsfOffset sectors before LBA 0, so 00:02:00 is 150
            // sectors less that offset. This comes before the range check, which therefore sees an
            // LBA. The other keys are durations and stay as parsed.
            if (kv.key == "start" && kv.value.find(':') != std::string::npos) out -= kMsfOffset;
            if (out >= low && out <= kMaxDiscSectors) return true;
            error = "'" + w[i] + "' out of range (" + std::to_string(low) + " to " +
                    std::to_string(kMaxDiscSectors) + " sectors)";
            return false;
        };
        if (kv.key == "length") {
            // The lambda has already written the message when it fails, so its callers return at
            // once instead of clearing ok, which would replace a range error by the plainer "bad
            // value".
            if (!(haveLength = sectors(t.length, 1))) return false;
        } else if (kv.key == "pregap") {
            if (!sectors(t.pregap, 0)) return false;
        } else if (kv.key == "postgap") {
            if (!sectors(t.postgap, 0)) return false;
        } else if (kv.key == "start") {
            // A sector count is an LBA; MM:SS:FF an absolute time.
            if (!(startGiven = sectors(t.start, -kMsfOffset))) return false;
        } else if (kv.key == "copy") {
            if ((ok = YesNo(kv.value, flag)) && flag) t.control |= 2;
        } else if (kv.key == "pre-emphasis") {
            if ((ok = YesNo(kv.value, flag)) && flag) t.control |= 1;
        } else if (kv.key == "isrc") {
            t.isrc = kv.value;
        } else if (kv.key == "isrc-fail") {
            ok = YesNo(kv.value, t.isrcFail);
        } else if (kv.key == "point") {
            auto v = ParseNumberIn(kv.value, 0, 255);
            if ((ok = bool(v))) t.tocPoint = int(*v);
        } else if (kv.key == "image" || kv.key == "audio") {
            image = kv.value;
            // audio= forces raw sectors, while image= keeps the size set so far. A sector= further
            // along the line still overrides either.
            t.source.sectorSize = kv.key == "audio" ? 2352 : t.source.sectorSize;
        } else if (kv.key == "offset") {
            auto v = ParseNumberIn(kv.value, 0, int64_t(1) << 50);
            if ((ok = bool(v))) offset = *v;
        } else if (kv.key == "sector") {
            auto v = ParseNumber(kv.value);
            ok = v && (*v == 2048 || *v == 2352);
            if (ok) t.source.sectorSize = uint32_t(*v);
        } else if (kv.key == "silence") {
            if (!sectors(t.source.silence, 0)) return false;
        } else if (kv.key == "noise") {
            auto v = ParseNumberIn(kv.value, 1, int64_t(1) << 62);
            if ((ok = bool(v))) t.source.noiseSeed = uint64_t(*v);
        } else if (kv.key == "tone") {
            // The limit is half of the 44100 Hz sample rate of CD audio, above which a tone can't
            // be represented. Since both comparisons must hold, "nan" and "inf" are refused too.
            ok = ParseDecimal(kv.value, t.source.toneHz) && t.source.toneHz > 0 &&
                 t.source.toneHz < 22050;
        } else {
            return error = "unknown track setting '" + w[i] + "'", false;
        }
        if (!ok) return error = "bad value in '" + w[i] + "'", false;
    }
    if (!t.IsData() && t.source.sectorSize != 2352 && !image.empty())
        return error = "audio comes from raw 2352-byte sectors", false;
    if (!image.empty()) {
        t.source.file = ImageFile::Open(Resolve(m_baseDir, image), error);
        if (!t.source.file) return false;
        t.source.offset = offset;
        if (!haveLength) {
            // The length comes from the whole sectors after offset=, and a partial one at the end
            // is dropped: 4704100 bytes of 2352-byte sectors give 2000. The limit is tested in 64
            // bits, before the cast to int32_t could cut the number.
            int64_t sectors = (t.source.file->Size() - offset) / t.source.sectorSize;
            if (sectors > kMaxDiscSectors)
                return error = "image " + image + " holds more than " +
                               std::to_string(kMaxDiscSectors) + " sectors (give length=)",
                       false;
            t.length = int32_t(std::max<int64_t>(sectors, 0));
            // An image without one whole sector past the offset leaves haveLength false, so the
            // track is refused below like one with neither image nor length.
            haveLength = sectors > 0;
        }
    }
    if (!haveLength) return error = "track needs length=", false;
    // The three lists grow together and only for accepted tracks; Finish relies on this to find a
    // track's line by its number.
    session.tracks.push_back(t);
    m_startGiven.push_back(startGiven);
    m_trackLines.push_back(m_line);
    return true;
}

// The form is an optional block=, then genre= alone, or album or a track number followed by text
// fields.
bool Parser::Text(const std::vector<std::string>& w, std::string& error) {
    size_t at = 1;
    CdText* block = &disc->cdText;
    if (w.size() > 1 && SplitKeyValue(w[1]).key == "block") {
        auto n = ParseNumberIn(SplitKeyValue(w[1]).value, 0, 7);
        if (!n) return error = "bad cdtext block '" + w[1] + "' (0-7)", false;
        if (*n > 0) {
            // Block 0 is disc->cdText and block n sits at index n - 1 here, so block=3 grows the
            // list to three and leaves any skipped blocks empty. The pointer taken next stays
            // valid because nothing resizes the list again in this call.
            if (disc->cdTextBlocks.size() < size_t(*n)) disc->cdTextBlocks.resize(size_t(*n));
            block = &disc->cdTextBlocks[size_t(*n) - 1];
        }
        at = 2;
    }
    if (w.size() <= at) return error = "cdtext needs album, a track number or genre=", false;
    size_t from = at + 1;
    int track = 0;
    KeyValue first = SplitKeyValue(w[at]);
    if (first.key == "genre") {
        auto v = ParseNumberIn(first.value, 0, 65535);
        if (!v || w.size() != at + 1) return error = "bad genre '" + w[at] + "'", false;
        block->genre = int(*v);
        return true;
    }
    if (w[at] != "album") {
        auto v = ParseNumberIn(w[at], 1, 99);
        if (!v) return error = "cdtext needs album or a track number 1-99", false;
        track = int(*v);
    }
    for (size_t i = from; i < w.size(); ++i) {
        KeyValue kv = SplitKeyValue(w[i]);
        int kind = IndexOf(kTextNames, kv.key);
        if (kind < 0) return error = "unknown cdtext field '" + w[i] + "'", false;
        // The cast matters where char is signed: bytes from 0x80 up would turn negative and be
        // refused as control characters.
        for (char c : kv.value)
            if (static_cast<unsigned char>(c) < 0x20)
                return error = "cdtext holds printable text only", false;
        auto& texts = block->texts[size_t(kind)];
        // Index 0 holds the album's text and index n that of track n. The list grows only as far
        // as needed, so a title for track 5 alone makes six entries, the others empty.
        if (texts.size() <= size_t(track)) texts.resize(size_t(track) + 1);
        texts[size_t(track)] = kv.value;
    }
    return true;
}

// One line gives one place and any number of values there, each added to the profile its name
// selects. profiles must point to at least N of them. With bySector the place is a sector count or
// MM:SS:FF, otherwise a decimal; negative places are refused.
template <size_t N>
bool Parser::Profile(const std::vector<std::string>& w, const char* const (&names)[N],
                     PiecewiseProfile* profiles, bool bySector, std::string& error) {
    double at = 0;
    int32_t sector = 0;
    if (w.size() < 3 || !(bySector ? ParseSectorTime(w[1], sector) : ParseDecimal(w[1], at)) ||
        at < 0)
        return error = w[0] + " needs a place and values", false;
    if (bySector) at = sector;
    for (size_t i = 2; i < w.size(); ++i) {
        KeyValue kv = SplitKeyValue(w[i]);
        int index = IndexOf(names, kv.key);
        double value = 0;
        if (index < 0 || !ParseDecimal(kv.value, value))
            return error = "bad value '" + w[i] + "' for " + w[0], false;
        profiles[index].Add(at, value);
    }
    return true;
}

// The layout has to come first: the loop below copies the start of each track into its source, and
// FinishDvd compares layer0= with the lead-out.
bool Parser::Finish(std::string& error) {
    LayOutDisc(*disc, m_startGiven);
    for (auto& s : disc->sessions)
        for (auto& t : s.tracks)
            t.source.firstLba = t.source.fileFrom = t.start; // files begin at index 1
    if (disc->IsDvd()) {
        if (!FinishDvd(error)) return false;
    } else if (m_dvdSettings) {
        return error = "layers, css, region, media ids are for DVDs", false;
    } else {
        // Blank discs, CD-R and CD-RW get an ATIP even without an atip line; the medium decides
        // whether it says rewritable.
        if (disc->blank && !disc->atip.present) disc->atip.present = true;
        if (disc->medium == MediumType::CdRw) disc->atip.rewritable = true;
        if ((disc->medium == MediumType::CdR || disc->medium == MediumType::CdRw))
            disc->atip.present = true;
    }
    // Validate stores the number of the track at fault here. If it stays 0, the error belongs to
    // no track and gets no line number; track 2 would get the line kept at index 1.
    int track = 0;
    if (disc->Validate(error, &track)) return true;
    if (track >= 1 && size_t(track) <= m_trackLines.size())
        error = LineError(m_trackLines[size_t(track) - 1], error);
    return false;
}

// Applies the DVD rules that need the medium and the other settings together. Defaults that depend
// on the kind are filled in here too, so this changes the disc as well as checking it.
bool Parser::FinishDvd(std::string& error) {
    DvdLayout& d = disc->dvd;
    const MediumType m = disc->medium;
    const bool dualKind = m == MediumType::DvdRDl || m == MediumType::DvdPlusRDl;
    // Only an absent layers= is raised to 2. A written layers=1 on a dual-layer kind is left alone
    // and refused below.
    if (dualKind && !m_layersGiven) d.layers = 2;
    if (d.layers == 2 && !dualKind && m != MediumType::DvdRom)
        return error = "only dvd-rom, dvd-r-dl and dvd+r-dl have two layers", false;
    if (dualKind && d.layers != 2) return error = "a dual-layer kind has two layers", false;
    if (disc->blank && m != MediumType::DvdR && m != MediumType::DvdPlusR &&
        m != MediumType::DvdRDl && m != MediumType::DvdPlusRDl)
        return error = "a blank DVD is a -R or +R kind", false;
    if (disc->atip.present) return error = "a DVD has no ATIP", false;
    if ((d.css || d.regionMask) && m != MediumType::DvdRom)
        return error = "css and region are for pressed dvd-rom discs", false;
    if (!d.mediaId.empty() && !disc->IsDashDvd() && !disc->IsPlusDvd())
        return error = "a dvd-rom has no media id", false;
    // A type or a nonzero revision can only come from the three-part form, which is how the two
    // forms are told apart once parsed.
    if (!d.mediaType.empty() || d.mediaRevision) {
        if (!disc->IsPlusDvd()) return error = "MAKER/TYPE/REVISION ids are for + kinds", false;
    } else if (!d.mediaId.empty() && disc->IsPlusDvd()) {
        return error = "a + kind's media id is MAKER/TYPE/REVISION", false;
    }
    // Recordable kinds without an id get a made-up one in the form their family uses: twelve
    // characters for the - kinds, maker, type and revision for the + kinds.
    if (d.mediaId.empty() && disc->IsDashDvd()) d.mediaId = "RVKEMULATED1";
    if (d.mediaId.empty() && disc->IsPlusDvd())
        d.mediaId = "RVKEMU", d.mediaType = "R01", d.mediaRevision = 1;
    // A zero layer0Sectors counts as not given. The second layer must hold at least one sector:
    // with a lead-out of 1000, layer0=999 passes and 1000 is refused.
    if (d.layers == 2 && d.layer0Sectors && d.layer0Sectors >= disc->LeadOut())
        return error = "layer0= lies past the disc's end", false;
    return true;
}

} // namespace

// A text without a colon may be negative, one with colons may not. sectors is written only on
// success.
bool ParseSectorTime(const std::string& text, int32_t& sectors) {
    if (text.find(':') == std::string::npos) {
        auto v = ParseNumberIn(text, -2147483647LL, 2147483647LL);
        if (!v) return false;
        sectors = int32_t(*v);
        return true;
    }
    unsigned m = 0, s = 0, f = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    // The minute limit keeps the result within int32_t, at most 45004499 sectors. It also catches
    // a negative minute, which wraps to a huge number when read as unsigned.
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || s > 59 || f > 74 ||
        m > 10000 || in.peek() != EOF)
        return false;
    // 75 frames make a second, so 01:02:03 is 62 * 75 + 3 = 4653 sectors.
    sectors = int32_t((m * 60 + s) * 75 + f);
    return true;
}

// from_chars ignores the locale, so the point is the decimal mark everywhere. For "1.5x" it stores
// 1.5 before the end check fails, so value must not be used after false.
bool ParseDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::shared_ptr<const CdDisc>
DiscDescription::Parse(const std::string& text, const std::string& baseDir, std::string& error) {
    // A fresh parser for each call, so nothing carries over from one description to the next.
    Parser parser(baseDir);
    if (!ReadLines(
            text, true,
            [&](int number, const std::vector<std::string>& words, std::string& message) {
                return parser.Line(number, words, message);
            },
            error))
        return nullptr;
    if (!parser.Finish(error)) return nullptr;
    return parser.disc;
}

// The ending is compared in lower case, so "X.CUE" is a CUE sheet too; names with any other ending
// are read as descriptions. Images are looked up beside the file itself, not in the working
// directory.
std::shared_ptr<const CdDisc> DiscDescription::Load(const std::string& path, std::string& error) {
    auto text = ReadTextFile(path, error);
    if (!text) return nullptr;
    auto ends = [&](const char* suffix) {
        std::string s = suffix;
        if (path.size() < s.size()) return false;
        std::string tail = path.substr(path.size() - s.size());
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return tail == s;
    };
    auto disc = ends(".cue") ? CueSheet::Parse(*text, DirectoryOf(path), error)
                             : Parse(*text, DirectoryOf(path), error);
    // Puts the path before a parse error. A failed read has returned earlier with the message of
    // ReadTextFile unchanged.
    if (!disc) error = path + ": " + error;
    return disc;
}

} // namespace rvk::emulator
