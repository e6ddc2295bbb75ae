#pragma once
// An emulated disc: sessions, tracks, catalogue numbers, CD-Text, ATIP, how it was recorded,
// where its sector contents come from and the error and analog profiles that the analyzer's
// measurement side reports over it. Built by the description and CUE readers, then only read
// (it is shared between threads without a lock).
#include "AnalyzerHooks.h"
#include "ImageFile.h"
#include "PiecewiseProfile.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rvk::emulator {

// The furthest a disc reaches. A CD's lead-out starts by 99:59:74 (LBA 449849), the last time
// its table of contents can give; a DVD holds at most 2^22 sectors (8 GiB, above a dual-layer
// disc's 4173824). Every length, gap and start read from a file lies within the DVD bound, so
// a disc of 99 tracks, each with its start, pregap and length at the bound, still adds up in
// 32 bits; whole discs are checked in 64 bits against their medium's bound.
inline constexpr int32_t kMaxCdLeadOut = 100 * 60 * 75 - 1 - 150;
inline constexpr int32_t kMaxDiscSectors = 1 << 22;
static_assert(99 * (3 * int64_t(kMaxDiscSectors) + 6750 + 4500) < INT32_MAX);

enum class TrackMode : uint8_t { Audio, Mode1, Mode2Xa };
enum class RecordingMode : uint8_t { Pressed, Dao, Tao, FixedPacket, VariablePacket };
enum class MediumType : uint8_t {
    CdRom,
    CdR,
    CdRw,
    DvdRom,
    DvdR,
    DvdRw,
    DvdPlusR,
    DvdPlusRw,
    DvdRDl,
    DvdPlusRDl
};

// What only a DVD has: its layers and their track path, copy protection, the media id of a
// recordable and, when blank, its recordable capacity.
struct DvdLayout {
    int layers = 1;
    bool oppositePath = false;
    int32_t layer0Sectors = 0; // two layers: the data sectors of layer 0 (0: half the disc)
    bool css = false;
    uint8_t regionMask = 0; // bit r set: not playable in region r + 1
    // A -R kind: up to 12 characters; a + kind: maker (8), media type (3) and revision.
    std::string mediaId, mediaType;
    uint8_t mediaRevision = 0;
    int32_t cssFirst = 0, cssLast = -1; // scrambled sectors, refused without authentication
    int32_t capacity = 0;               // a blank disc's recordable sectors (0: the kind's)
    bool video = false;                 // the generated volume's root holds a VIDEO_TS folder
};

// Where a track's sectors come from.
struct TrackSource {
    std::shared_ptr<ImageFile> file; // null: generated
    int64_t offset = 0;              // file position of the sector at firstLba
    int32_t firstLba = 0;            // the LBA stored at offset
    int32_t fileFrom = INT32_MIN;    // sectors before this one are not in the file (silence, zeros)
    uint32_t sectorSize = 2048;      // 2048 (user data, ISO) or 2352 (raw, BIN or audio)
    double toneHz = 440;             // generated audio
    int32_t silence = 0;             // generated audio: digital silence for these first sectors
    // Generated audio: noise from this seed in place of the tone (0: the tone). Noise never
    // repeats, so audio streams compared a period apart do not look equal.
    uint64_t noiseSeed = 0;
};

struct CdTrack {
    int number = 1;
    TrackMode mode = TrackMode::Audio;
    int32_t start = 0;     // LBA of index 1
    int32_t length = 0;    // index 1 up to the next track's pregap or the lead-out
    int32_t pregap = 0;    // index 0 sectors before start
    int32_t postgap = 0;   // generated data tracks: empty sectors at the end
    uint8_t control = 0;   // Q control nibble: 4 data, 2 copy permitted, 1 pre-emphasis
    std::string isrc;      // 12 characters or empty
    bool isrcFail = false; // its ISRC read fails (a medium error)
    int tocPoint = -1; // a raw POINT byte for the full TOC in place of the BCD number (-1: none)
    TrackSource source;

    bool IsData() const { return mode != TrackMode::Audio; }
    int32_t End() const { return start + length; }
};

struct CdSession {
    int number = 1;
    std::vector<CdTrack> tracks;
    int32_t leadOut = 0; // LBA of the lead-out
};

// CD-Text of one block (one language): texts for the album (index 0) and tracks 1..99.
struct CdText {
    enum Kind { Title, Performer, Songwriter, Composer, Arranger, KindCount };
    std::array<std::vector<std::string>, KindCount> texts; // [kind][track]
    int genre = -1;                                        // -1: none
    bool Empty() const;
};

struct Atip {
    bool present = false;
    bool rewritable = false;
    uint8_t leadInM = 97, leadInS = 24, leadInF = 0;
    uint8_t lastLeadOutMinute = 79; // the last possible lead-out start: M:59:74
};

struct DiscProfiles {
    std::array<PiecewiseProfile, 6> errors; // by second: E11 E21 E31 E12 E22 E32
    std::array<PiecewiseProfile, 5>
        parity; // by LBA: PI bytes, PI failures, PO bytes, PO failures, uncorrectable
    std::array<PiecewiseProfile, 7>
        analog; // by second: reflectivity I3 I11 beta jitter focus tracking
};

class CdDisc {
public:
    std::string name;
    // Bytes 40-79 of a generated primary volume descriptor (exactly 40 bytes, written as they
    // are); empty: the identifier is made from the name.
    std::string volumeField;
    MediumType medium = MediumType::CdRom;
    RecordingMode recording = RecordingMode::Pressed;
    std::vector<CdSession> sessions;
    std::string mcn;                 // 13 digits or empty
    std::optional<uint8_t> discType; // the A0 PSEC byte; derived from the tracks when unset
    bool open = false;               // another session can follow: B0 in the last session
    bool blank = false;
    bool unreadableToc = false;
    int32_t skew = 0; // sub-channel address ahead of the sector headers, in sectors
    // From an LBA on, another skew (in LBA order): what a disc with a drifting clock shows.
    std::vector<std::pair<int32_t, int32_t>> skewFrom;
    CdText cdText;                    // block 0
    std::vector<CdText> cdTextBlocks; // blocks 1 to 7, further languages; empty ones are left out
    Atip atip;
    DiscProfiles profiles;

    static constexpr size_t kVolumeFieldLength = 40;
    static constexpr size_t kVolumeIdLength = 32;

    DvdLayout dvd;

    bool IsDvd() const { return medium >= MediumType::DvdRom; }
    // A DVD of the -R family (DVD-R, DVD-RW, DVD-R DL): its media id is pre-recorded.
    bool IsDashDvd() const;
    // A DVD of the +R family: its media id is in the ADIP.
    bool IsPlusDvd() const;
    bool Rewritable() const;
    // The MMC profile of the medium and the physical format's book type.
    uint16_t Profile() const;
    uint8_t BookType() const;
    // Two layers: the data sectors of layer 0.
    int32_t Layer0Sectors() const;
    // This disc with its generated volume identifier (bytes 40-71) replaced by id, blanks after
    // it; bytes 72-79 stay as they were. id is at most kVolumeIdLength bytes.
    std::shared_ptr<const CdDisc> WithVolumeId(const std::string& id) const;
    const CdTrack* FindTrack(int number) const;
    // The track an LBA belongs to, its pregap included; null outside every track.
    const CdTrack* TrackAt(int32_t lba) const;
    const CdSession* SessionOf(const CdTrack& track) const;
    // The sub-channel's lead over the sector headers at an LBA.
    int32_t SkewAt(int32_t lba) const;
    int FirstTrackNumber() const;
    int LastTrackNumber() const;
    // The last session's lead-out (a blank disc: its recordable capacity).
    int32_t LeadOut() const;
    uint8_t DiscTypeByte() const;
    // Checks the layout (track numbers in order, no overlaps, ISRC and MCN forms).
    // badTrack, when given, gets the number of the track the error is about (0: none).
    bool Validate(std::string& error, int* badTrack = nullptr) const;
    // The LBA past which nothing of this disc may lie.
    int32_t MaxLeadOut() const { return IsDvd() ? kMaxDiscSectors : kMaxCdLeadOut; }

    // Sector contents. False when the LBA lies on no track (outside the disc, between sessions).
    bool RawSector(int32_t lba, uint8_t out[2352]) const;
    bool UserData(int32_t lba, uint8_t out[2048]) const;
    // Audio samples (16-bit stereo, 4 bytes each) of the whole disc as one stream, from sample
    // firstSample (LBA x 588 + offset); sectors without audio give silence.
    void AudioSamples(int64_t firstSample, size_t count, uint8_t* out) const;
    // Q sub-channel (12 bytes, CRC included) of an LBA, and all 96 sub-channel bytes (P and Q
    // bits in the raw P-W form).
    void QChannel(int32_t lba, uint8_t out[12]) const;
    void SubChannel(int32_t lba, uint8_t out[96]) const;

    ErrorCounts ErrorsAt(int32_t lba) const;
    ParityCounts ParityAt(int32_t lba) const;
    AnalogSample AnalogAt(int32_t lba) const;

private:
    void GeneratedData(const CdTrack& track, int32_t lba, uint8_t out[2048]) const;
    void AudioSector(const CdTrack* track, int32_t lba, uint8_t out[2352]) const;
};

// Fills in the starts the layout implies: track 1 at 0 after its 150-sector pregap, every
// later track after its predecessor and its own pregap, a new session after the previous
// lead-out, its lead-out area (6750 sectors for the first, 2250 after) and a 4500-sector lead-in.
// Tracks with start >= 0 given keep it. Lead-outs follow the last tracks.
void LayOutDisc(CdDisc& disc, const std::vector<bool>& startGiven);

} // namespace rvk::emulator
