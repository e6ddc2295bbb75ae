/*
 * Models a disc as sessions of tracks and computes the contents of any sector when it is read, so
 * no image is held here. LayOutDisc fills in the start addresses, which Validate and all lookups
 * by address then rely on. RawSector finds the track and goes to AudioSector or to UserData, which
 * read the track's file or generate contents, and encodes data sectors that have no raw image.
 * QChannel derives the position data from the same track layout, and SubChannel spreads it over 96
 * bytes. The error, parity and analog methods read separate profiles by position.
 */
#include "CdDisc.h"

#include "CdAddress.h"
#include "SectorEncoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace rvk::emulator {

namespace {
// 44100 samples a second over 75 sectors; at 4 bytes per stereo sample this makes the 2352 bytes
// of a sector.
constexpr int kSamplesPerSector = 588;
constexpr int32_t kRunOutBlocks = 2;

// One stereo sample of the noise of a seed: a mix of the seed and the sample's place in the
// disc's stream, so that any read offset serves the same stream.
uint32_t NoiseSample(uint64_t seed, int64_t sample) {
    // Unsigned arithmetic wraps by definition, so negative sample positions work too. Changing a
    // constant changes the audio of every noise track.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + uint64_t(sample);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(z ^ (z >> 31));
}

// Rounds towards minus infinity, where plain division rounds towards zero: sample -1 over 588
// gives sector -1, not 0. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// ISO 9660 stores such numbers twice, little-endian and then big-endian: 2048 becomes 00 08 08 00.
void PutBoth16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v), at[1] = uint8_t(v >> 8), at[2] = uint8_t(v >> 8), at[3] = uint8_t(v);
}
void PutBoth32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = uint8_t(v >> (8 * i));
        at[7 - i] = uint8_t(v >> (8 * i));
    }
}
// Raises to upper case, cuts at width and fills with blanks.
void PutPadded(uint8_t* at, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        at[i] = i < text.size() ? uint8_t(std::toupper(static_cast<unsigned char>(text[i]))) : ' ';
}
// A directory record of 34 bytes for "." or "..".
void PutDirRecord(uint8_t* at, uint32_t extent, uint8_t id) {
    // Only the fields that are not zero are written, so the caller must have cleared the sector.
    // The directory is taken to fill exactly one 2048-byte sector.
    at[0] = 34;
    PutBoth32(at + 2, extent);
    PutBoth32(at + 10, 2048);
    at[25] = 0x02; // directory
    PutBoth16(at + 28, 1);
    at[32] = 1;
    at[33] = id;
}
} // namespace

// A genre counts as content even when all texts are empty; a negative one means none.
bool CdText::Empty() const {
    if (genre >= 0) return false;
    for (const auto& kind : texts)
        for (const auto& t : kind)
            if (!t.empty()) return false;
    return true;
}

// The pointer leads into the sessions and is good only while they are not changed; the same holds
// for TrackAt and SessionOf.
const CdTrack* CdDisc::FindTrack(int number) const {
    for (const auto& s : sessions)
        for (const auto& t : s.tracks)
            if (t.number == number) return &t;
    return nullptr;
}

// A pregap belongs to the track it precedes. Addresses in the lead-out or between sessions belong
// to none and give null.
const CdTrack* CdDisc::TrackAt(int32_t lba) const {
    for (const auto& s : sessions)
        for (const auto& t : s.tracks)
            if (lba >= t.start - t.pregap && lba < t.End()) return &t;
    return nullptr;
}

// Compares addresses, not contents, so track must be a reference into this disc; a copy is not
// found.
const CdSession* CdDisc::SessionOf(const CdTrack& track) const {
    for (const auto& s : sessions)
        for (const auto& t : s.tracks)
            if (&t == &track) return &s;
    return nullptr;
}

// The last matching entry wins, so the entries must run in ascending order. With 2 from LBA 100
// and 5 from LBA 500, LBA 50 gets the base skew, 300 gets 2 and 600 gets 5.
int32_t CdDisc::SkewAt(int32_t lba) const {
    int32_t value = skew;
    for (const auto& [from, n] : skewFrom)
        if (lba >= from) value = n;
    return value;
}

int CdDisc::FirstTrackNumber() const {
    return sessions.empty() || sessions.front().tracks.empty()
               ? 1
               : sessions.front().tracks.front().number;
}

// Without tracks the first number is 1 and the last is 0, so a loop from first to last does not
// run.
int CdDisc::LastTrackNumber() const {
    return sessions.empty() || sessions.back().tracks.empty()
               ? 0
               : sessions.back().tracks.back().number;
}

bool CdDisc::IsDashDvd() const {
    return medium == MediumType::DvdR || medium == MediumType::DvdRw ||
           medium == MediumType::DvdRDl;
}

bool CdDisc::IsPlusDvd() const {
    return medium == MediumType::DvdPlusR || medium == MediumType::DvdPlusRw ||
           medium == MediumType::DvdPlusRDl;
}

bool CdDisc::Rewritable() const {
    return medium == MediumType::CdRw || medium == MediumType::DvdRw ||
           medium == MediumType::DvdPlusRw;
}

// The MMC profile number of the medium; a medium not listed gives 0, no current profile.
uint16_t CdDisc::Profile() const {
    switch (medium) {
    case MediumType::CdRom:
        return 0x08;
    case MediumType::CdR:
        return 0x09;
    case MediumType::CdRw:
        return 0x0A;
    case MediumType::DvdRom:
        return 0x10;
    case MediumType::DvdR:
        return 0x11;
    case MediumType::DvdRw:
        return 0x13; // restricted overwrite
    case MediumType::DvdPlusR:
        return 0x1B;
    case MediumType::DvdPlusRw:
        return 0x1A;
    case MediumType::DvdRDl:
        return 0x15;
    case MediumType::DvdPlusRDl:
        return 0x2B;
    }
    return 0;
}

// The book type of DVD physical format information. The default 0 is that of DVD-ROM and is also
// returned for CDs.
uint8_t CdDisc::BookType() const {
    switch (medium) {
    case MediumType::DvdR:
    case MediumType::DvdRDl:
        return 2;
    case MediumType::DvdRw:
        return 3;
    case MediumType::DvdPlusRw:
        return 9;
    case MediumType::DvdPlusR:
        return 10;
    case MediumType::DvdPlusRDl:
        return 14;
    default:
        return 0;
    }
}

// One layer holds everything. With two, a given split is limited to the disc's size; otherwise
// layer 0 gets half, rounded up, so 5 sectors split into 3 and 2.
int32_t CdDisc::Layer0Sectors() const {
    const int32_t total = LeadOut();
    if (dvd.layers < 2) return total;
    return dvd.layer0Sectors > 0 ? std::min(dvd.layer0Sectors, total) : (total + 1) / 2;
}

int32_t CdDisc::LeadOut() const {
    if (blank && IsDvd())
        return dvd.capacity > 0 ? dvd.capacity : dvd.layers > 1 ? 4173824 : 2298496;
    // Takes the last possible lead-out as minute:59:74 and converts it to an LBA: for minute 79,
    // 359999 frames less 150 give 359849.
    if (blank) return atip.lastLeadOutMinute * kFramesPerMinute + 59 * 75 + 74 - kMsfOffset;
    return sessions.empty() ? 0 : sessions.back().leadOut;
}

// An explicit type wins; otherwise a single XA track in any session decides for the whole disc.
uint8_t CdDisc::DiscTypeByte() const {
    if (discType) return *discType;
    for (const auto& s : sessions)
        for (const auto& t : s.tracks)
            if (t.mode == TrackMode::Mode2Xa) return 3;
    return 0;
}

// Stops at the first problem. badTrack stays 0 when the problem belongs to no particular track, as
// with a bad MCN or an empty session.
bool CdDisc::Validate(std::string& error, int* badTrack) const {
    if (badTrack) *badTrack = 0;
    if (blank) {
        if (!sessions.empty()) {
            error = "a blank disc has no tracks";
            return false;
        }
        return true;
    }
    if (sessions.empty()) {
        error = "the disc has no tracks";
        return false;
    }
    // Numbering may begin above 1, but must then go on without gaps across all sessions.
    int expected = sessions.front().tracks.empty() ? 1 : sessions.front().tracks.front().number;
    // The first pregap may reach back to LBA -150 and no further. The sums are 64-bit so that
    // extreme starts and lengths cannot overflow before they are compared.
    int64_t end = -kMsfOffset;
    for (const auto& s : sessions) {
        if (s.tracks.empty()) {
            error = "session " + std::to_string(s.number) + " has no tracks";
            return false;
        }
        for (const auto& t : s.tracks) {
            auto fail = [&](const std::string& message) {
                error = "track " + std::to_string(t.number) + ": " + message;
                if (badTrack) *badTrack = t.number;
                return false;
            };
            if (t.number != expected || t.number < 1 || t.number > 99)
                return fail("tracks must be numbered 1 to 99 in order");
            ++expected;
            if (t.length <= 0 || t.pregap < 0 || t.postgap < 0 || t.postgap > t.length)
                return fail("bad length, pregap or postgap");
            if (int64_t(t.start) - t.pregap < end) return fail("overlaps what comes before it");
            end = int64_t(t.start) + t.length;
            if (end > MaxLeadOut())
                return fail("ends at LBA " + std::to_string(end) + ", past the " +
                            (IsDvd() ? std::to_string(kMaxDiscSectors) + " sectors a DVD"
                                     : std::string("100 minutes a CD")) +
                            " holds");
            if (!t.isrc.empty()) {
                bool ok = t.isrc.size() == 12;
                for (char c : t.isrc)
                    ok = ok && std::isalnum(static_cast<unsigned char>(c));
                if (!ok) return fail("an ISRC has 12 letters and digits");
            }
        }
    }
    if (!mcn.empty()) {
        bool ok = mcn.size() == 13;
        for (char c : mcn)
            ok = ok && std::isdigit(static_cast<unsigned char>(c));
        if (!ok) {
            error = "an MCN has 13 digits";
            return false;
        }
    }
    return true;
}

// This disc stays as it is and the change goes into a copy, so holders of the old one are not
// affected. Bytes of an existing volume field after the id are kept. The id is cut or padded with
// blanks but, unlike a generated name, not raised to upper case.
std::shared_ptr<const CdDisc> CdDisc::WithVolumeId(const std::string& id) const {
    auto copy = std::make_shared<CdDisc>(*this);
    std::string field = volumeField.size() == kVolumeFieldLength
                            ? volumeField
                            : std::string(kVolumeFieldLength, '\0');
    for (size_t i = 0; i < kVolumeIdLength; ++i)
        field[i] = i < id.size() ? id[i] : ' ';
    copy->volumeField = std::move(field);
    return copy;
}

// Cleared first, because pregap, postgap and the unused fields of the volume sectors are all meant
// to read as zeros.
void CdDisc::GeneratedData(const CdTrack& track, int32_t lba, uint8_t out[2048]) const {
    std::memset(out, 0, 2048);
    const int32_t rel = lba - track.start;
    if (rel < 0) return;
    if (lba >= track.End() - track.postgap) return;
    if (rel == 16) {
        // Primary volume descriptor of a small ISO 9660 volume with an empty root.
        out[0] = 1;
        std::memcpy(out + 1, "CD001", 5);
        out[6] = 1;
        PutPadded(out + 8, "RVK EMULATOR", 32);
        // A complete volume field is used byte for byte; otherwise the disc's name becomes the id,
        // with an underscore for each character that is not a letter or digit.
        if (volumeField.size() == kVolumeFieldLength) {
            std::memcpy(out + 40, volumeField.data(), kVolumeFieldLength);
        } else {
            std::string id;
            for (char c : name)
                id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            PutPadded(out + 40, id.substr(0, kVolumeIdLength), kVolumeIdLength);
        }
        PutBoth32(out + 80, uint32_t(track.length));
        PutBoth16(out + 120, 1);
        PutBoth16(out + 124, 1);
        PutBoth16(out + 128, 2048);
        PutDirRecord(out + 156, uint32_t(track.start + 18), 0);
        out[881] = 1;
        return;
    }
    if (rel == 17) {
        out[0] = 255;
        std::memcpy(out + 1, "CD001", 5);
        out[6] = 1;
        return;
    }
    // The root directory. Its parent entry points to itself, and extents are disc addresses, so
    // track.start is added.
    if (rel == 18) {
        PutDirRecord(out, uint32_t(track.start + 18), 0);
        PutDirRecord(out + 34, uint32_t(track.start + 18), 1);
        if (dvd.video) {
            // A DVD-Video volume: the VIDEO_TS folder (sector 19, empty) in the root.
            PutDirRecord(out + 68, uint32_t(track.start + 19), 0);
            // Turns the 34-byte record just written into a named one: 33 fixed bytes, 8 for the
            // name and 1 of padding to keep the record length even, 42 in all. The name overwrites
            // the id byte.
            out[68] = 33 + 8 + 1;
            out[68 + 32] = 8;
            std::memcpy(out + 68 + 33, "VIDEO_TS", 8);
        }
        return;
    }
    if (rel == 19 && dvd.video) {
        PutDirRecord(out, uint32_t(track.start + 19), 0);
        PutDirRecord(out + 34, uint32_t(track.start + 18), 1);
        return;
    }
    // Any other sector: a pattern that names its address, so misplaced reads show.
    char text[16];
    // Eight digits make the text 12 characters long, such as "LBA00000020:", which is the repeat
    // length below.
    std::snprintf(text, sizeof text, "LBA%08d:", int(lba));
    for (int i = 0; i < 2048; ++i)
        out[i] = uint8_t(text[i % 12]);
}

// Gives silence for a data track or no track at all, so callers can pass the result of TrackAt
// unchecked.
void CdDisc::AudioSector(const CdTrack* track, int32_t lba, uint8_t out[2352]) const {
    std::memset(out, 0, 2352);
    if (!track || track->IsData()) return;
    const TrackSource& src = track->source;
    if (src.file) {
        // The offset is that of firstLba, while sectors before fileFrom stay silent. With firstLba
        // 100, LBA 102 is read 4704 bytes past the offset.
        if (lba >= src.fileFrom)
            src.file->Read(src.offset + int64_t(lba - src.firstLba) * 2352, out, 2352);
        return;
    }
    if (lba < track->start + src.silence) return; // the pause before a generated track is silent
    if (src.noiseSeed) {
        for (int i = 0; i < kSamplesPerSector; ++i) {
            const uint32_t v = NoiseSample(src.noiseSeed, int64_t(lba) * kSamplesPerSector + i);
            std::memcpy(out + 4 * i, &v, 4);
        }
        return;
    }
    // The phase comes from the sample's place on the disc, not in the sector, so the tone runs on
    // without a jump at sector borders. The channels differ in level and pitch, which makes
    // swapped channels visible.
    for (int i = 0; i < kSamplesPerSector; ++i) {
        double n = double(int64_t(lba) * kSamplesPerSector + i);
        double phase = 2 * M_PI * src.toneHz * n / 44100.0;
        int16_t left = int16_t(std::lround(8000 * std::sin(phase)));
        int16_t right = int16_t(std::lround(6000 * std::sin(phase * 1.5)));
        out[4 * i] = uint8_t(left), out[4 * i + 1] = uint8_t(uint16_t(left) >> 8);
        out[4 * i + 2] = uint8_t(right), out[4 * i + 3] = uint8_t(uint16_t(right) >> 8);
    }
}

// Returns false outside the tracks and leaves out untouched.
bool CdDisc::RawSector(int32_t lba, uint8_t out[2352]) const {
    const CdTrack* track = TrackAt(lba);
    if (!track) return false;
    if (!track->IsData()) {
        AudioSector(track, lba, out);
        return true;
    }
    const TrackSource& src = track->source;
    // A raw image already holds sync, header and check bytes and is served unchanged, without the
    // run-out marks set below.
    if (src.file && src.sectorSize == 2352 && lba >= src.fileFrom) {
        src.file->Read(src.offset + int64_t(lba - src.firstLba) * 2352, out, 2352);
        return true;
    }
    uint8_t data[2048];
    UserData(lba, data);
    if (track->mode == TrackMode::Mode1)
        SectorEncoder::EncodeMode1(lba, data, out);
    else
        SectorEncoder::EncodeMode2Form1(lba, data, out);
    // A track written at once ends in run-out blocks.
    if (recording == RecordingMode::Tao && lba >= track->End() - kRunOutBlocks) out[15] |= 0xE0;
    return true;
}

// Returns false for audio and for addresses outside the tracks. The packet pregap is handled
// before the source, so it takes precedence over an image file.
bool CdDisc::UserData(int32_t lba, uint8_t out[2048]) const {
    const CdTrack* track = TrackAt(lba);
    if (!track || !track->IsData()) return false;
    const TrackSource& src = track->source;
    if (lba < track->start &&
        (recording == RecordingMode::FixedPacket || recording == RecordingMode::VariablePacket)) {
        // A packet-written track says so in the track descriptor of its pregap, whatever
        // the track holds.
        std::memset(out, 0, 2048);
        std::memcpy(out, "TDI", 3);
        out[9] = recording == RecordingMode::VariablePacket ? 0x90 : 0x91;
        return true;
    }
    if (!src.file) {
        GeneratedData(*track, lba, out);
    } else if (src.sectorSize == 2048 || lba < src.fileFrom) {
        if (lba < src.firstLba || lba < src.fileFrom)
            std::memset(out, 0, 2048);
        else
            src.file->Read(src.offset + int64_t(lba - src.firstLba) * 2048, out, 2048);
    } else {
        uint8_t raw[2352];
        src.file->Read(src.offset + int64_t(lba - src.firstLba) * 2352, raw, 2352);
        // In a raw sector byte 15 is the mode: user data follows the 16-byte header in mode 1, and
        // 8 more subheader bytes in mode 2. The mask ignores the upper bits, so 0xE2 still counts
        // as mode 2.
        std::memcpy(out, raw + ((raw[15] & 3) == 2 ? 24 : 16), 2048);
    }
    return true;
}

// Serves reads that start in mid-sector, also at negative positions. Two samples from 587 on are
// the last of LBA 0 and the first of LBA 1. A sector is rebuilt only when the address changes, and
// out must hold 4 bytes per sample.
void CdDisc::AudioSamples(int64_t firstSample, size_t count, uint8_t* out) const {
    uint8_t sector[2352];
    int32_t cached = INT32_MIN;
    for (size_t i = 0; i < count; ++i) {
        int64_t sample = firstSample + int64_t(i);
        int32_t lba = int32_t(FloorDiv(sample, kSamplesPerSector));
        if (lba != cached) {
            AudioSector(TrackAt(lba), lba, sector);
            cached = lba;
        }
        std::memcpy(out + 4 * i, sector + 4 * (sample - int64_t(lba) * kSamplesPerSector), 4);
    }
}

// Starts with the values of the lead-out, track number 0xAA and index 1, and replaces them when a
// track covers the address.
void CdDisc::QChannel(int32_t lba, uint8_t out[12]) const {
    std::memset(out, 0, 12);
    const CdTrack* track = TrackAt(lba);
    uint8_t control = 0, number = 0xAA, index = 1;
    int32_t relative = 0;
    if (track) {
        control = track->control;
        number = ToBcd(unsigned(track->number));
        index = lba < track->start ? 0 : 1;
        relative = lba - track->start;
    } else {
        // The lead-out of the session the address follows.
        int32_t leadOut = 0;
        // Sessions are in ascending order, so the last one whose lead-out has been reached
        // remains.
        for (const auto& s : sessions)
            if (s.leadOut <= lba) leadOut = s.leadOut, control = s.tracks.back().control;
        relative = lba - leadOut;
    }
    // Control in the upper four bits, and 1 below for position data.
    out[0] = uint8_t(control << 4 | 1);
    out[1] = number;
    out[2] = index;
    // The sign is dropped, so the relative time counts down through a pregap: one sector before
    // the start it is 00:00:01.
    Msf rel = MsfOfFrames(relative);
    out[3] = ToBcd(rel.m), out[4] = ToBcd(rel.s), out[5] = ToBcd(rel.f);
    Msf abs = MsfOfLba(lba);
    out[7] = ToBcd(abs.m), out[8] = ToBcd(abs.s), out[9] = ToBcd(abs.f);
    // Covers the ten bytes before it, so it must come after all of them are set. It is stored high
    // byte first.
    uint16_t crc = SectorEncoder::Crc16(out, 10);
    out[10] = uint8_t(crc >> 8);
    out[11] = uint8_t(crc);
}

// Each output byte carries one bit of each subchannel: P in bit 7, Q in bit 6. Q goes out from its
// highest bit, so byte 9 holds bit 6 of q[1]. P is set for the whole pregap, and the other six
// channels stay 0.
void CdDisc::SubChannel(int32_t lba, uint8_t out[96]) const {
    uint8_t q[12];
    QChannel(lba, q);
    const bool pause = q[2] == 0;
    for (int i = 0; i < 96; ++i) {
        uint8_t qBit = (q[i / 8] >> (7 - i % 8)) & 1;
        out[i] = uint8_t((pause ? 0x80 : 0) | qBit << 6);
    }
}

// The profile is read at whole seconds, so all 75 sectors of a second give the same counts: LBA 75
// to 149 use second 1. Values are limited to what 16 bits hold, so a steep profile cannot wrap.
ErrorCounts CdDisc::ErrorsAt(int32_t lba) const {
    const double second = double(FloorDiv(lba, 75));
    auto count = [&](int i) {
        double v = std::lround(profiles.errors[size_t(i)].At(second));
        return uint16_t(std::clamp(v, 0.0, 65535.0));
    };
    return {count(0), count(1), count(2), count(3), count(4), count(5)};
}

ParityCounts CdDisc::ParityAt(int32_t lba) const {
    // A DVD error correction block has 16 sectors, which share their counts. The profile is read
    // at the block's first LBA: 47 gives 32.
    const double block = double(FloorDiv(lba, 16) * 16);
    auto count = [&](int i) {
        return std::clamp(double(std::lround(profiles.parity[size_t(i)].At(block))), 0.0,
                          4294967295.0);
    };
    ParityCounts p;
    p.piBytes = uint32_t(count(0));
    p.piFailures = uint32_t(count(1));
    p.poBytes = uint32_t(count(2));
    p.poFailures = uint32_t(count(3));
    p.uncorrectable = uint16_t(std::min(count(4), 65535.0));
    return p;
}

AnalogSample CdDisc::AnalogAt(int32_t lba) const {
    // Not rounded to a second, unlike the error counts, so neighbouring sectors may differ.
    const double second = double(lba) / 75.0;
    const auto& a = profiles.analog;
    return {a[0].At(second), a[1].At(second), a[2].At(second), a[3].At(second),
            a[4].At(second), a[5].At(second), a[6].At(second)};
}

// Works from front to back, since each position follows from the one before; lengths and pregaps
// must be set already. startGiven is indexed by track across all sessions, and a missing entry
// means not given. A given start is kept, and later tracks follow on from it.
void LayOutDisc(CdDisc& disc, const std::vector<bool>& startGiven) {
    size_t flat = 0;
    int32_t cursor = 0;
    for (size_t s = 0; s < disc.sessions.size(); ++s) {
        CdSession& session = disc.sessions[s];
        // Leaves room for the lead-out, longer after the first session, and for the next lead-in
        // of 4500 frames. After a first session ending at 1000, a track with a pregap of 150
        // starts at 1000 + 6750 + 4500 + 150 = 12400.
        if (s > 0) cursor = disc.sessions[s - 1].leadOut + (s == 1 ? 6750 : 2250) + 4500;
        for (size_t t = 0; t < session.tracks.size(); ++t, ++flat) {
            CdTrack& track = session.tracks[t];
            bool given = flat < startGiven.size() && startGiven[flat];
            // The very first track starts at LBA 0 whatever its pregap, which then lies at
            // negative addresses.
            if (!given) track.start = (s == 0 && t == 0) ? 0 : cursor + track.pregap;
            cursor = track.End();
        }
        if (!session.tracks.empty()) session.leadOut = session.tracks.back().End();
    }
}

} // namespace rvk::emulator
