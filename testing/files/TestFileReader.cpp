/*
 * Turns the bytes of a CD test file into a TestFile in one forward pass. Header settles the family
 * and the version, and these decide in the later steps which sections exist and in what layout, so
 * a changed threshold or a read out of order shifts everything after it. Older layouts are
 * rearranged into the current arrays as they are read. A missing word, block or text ends the load
 * by exception, while a short run of floats only leaves a notice.
 */
#include "TestFileReader.h"

#include "FileBytes.h"
#include "FileVersion.h"
#include "Windows1252.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace rvk::files {

namespace {

using bytes::Cursor;
using bytes::kEndOfFile;
using bytes::Refused;
using bytes::Truncated;

// Two and Three are type 4 files, told apart by their major digit; Five is type 5 whatever its
// digit.
enum class Family { Two, Three, Five };

class Reader {
public:
    // m_file refers into result.File, so the optional must hold a value before a Reader is built;
    // ReadWith emplaces it first.
    Reader(std::span<const uint8_t> bytes, TestFileRead& result)
        : m_in(bytes), m_result(result), m_file(*result.File) {}

    void Read();

private:
    bool Is(Family f) const { return m_family == f; }
    void Header();
    void Block();
    void Tables();
    void ErrorSeries();
    // One group of series after its count: each of the channels with n points, each stored
    // point repeated `repeat` times up to the most points.
    void Group(std::initializer_list<size_t> channels, uint32_t n, uint32_t repeat = 1);
    // Result floats into the items.
    void Results(std::span<float> items, std::initializer_list<size_t> order);
    void Type5Rest();
    void Type4Rest();
    void Texts();
    void OldFileSystem();

    Cursor m_in;
    TestFileRead& m_result;
    TestFile& m_file;
    Family m_family = Family::Two;
    // In ten-thousandths, comparable with Ver; it means nothing until Header has run.
    int32_t m_v = 0;
};

void Reader::Read() {
    Header();
    Block();
    Tables();
    std::ranges::copy(m_in.Fixed(kDescriptorSize), m_file.PrimaryDescriptor.begin());
    std::ranges::copy(m_in.Fixed(kDescriptorSize), m_file.SupplementaryDescriptor.begin());
    // Other files hold five outcome words, and the last two then stay zero: 2.2 itself reads five,
    // 2.21 seven.
    const bool sevenOutcomes = Is(Family::Five) || (Is(Family::Two) && m_v > Ver("2.2")) ||
                               (Is(Family::Three) && m_v > Ver("3.3"));
    for (size_t k = 0; k < (sevenOutcomes ? 7u : 5u); ++k)
        m_file.Outcomes[k] = m_in.U32();
    m_file.IsoLevel1 = m_in.U8();
    m_file.IsoCompliant = m_in.U8();
    m_file.DiscId = m_in.Text();
    Results(m_file.ErrorRateResults, {});
    // Type 5 before 2.0 keeps just eight analog results, ahead of the series instead of after
    // them. The list gives their places: the first float goes to item 12, the second to item 11.
    if (Is(Family::Five) && m_v < Ver("2.0"))
        Results(m_file.AnalogResults, {12, 11, 19, 18, 10, 13, 17, 20});
    Group({0, 1, 2, 3, 4, 5, 6}, m_in.Count());
    if (Is(Family::Five))
        Type5Rest();
    else
        Type4Rest();
    if ((Is(Family::Two) && m_v < Ver("2.06")) || (Is(Family::Three) && m_v < Ver("3.1")))
        OldFileSystem();
    // Stands after the conversions, so the numbers are tested where Block and Tables finally put
    // them.
    bytes::CheckTrackNumbers(m_file.DiscInfo, m_file.SessionTable);
}

void Reader::Header() {
    const auto header = m_in.Fixed(kHeaderSize);
    // Type and Major are set before the checks, so a refused result still tells what the header
    // held.
    m_result.Type = header[0];
    m_result.Major = char(header[2]);
    if (header[0] != 4 && header[0] != 5) throw Refused{Refusal::WrongFileType};
    const auto major = static_cast<signed char>(header[2]);
    if (header[0] == 4 && (major < '2' || major > '3')) throw Refused{Refusal::WrongFileVersion};
    m_family = header[0] == 5 ? Family::Five : major == '2' ? Family::Two : Family::Three;
    // Six bytes from byte 2: a header with "v2.4.3" from byte 1 gives "2.4.3", which parses to
    // 24300.
    m_v = m_result.Version = ParseFileVersion(header.subspan<2, 6>());
    m_file.AnalyzerId = bytes::HeaderAnalyzerId(header);
}

void Reader::Block() {
    auto& block = m_file.DiscInfo;
    const int32_t full = Is(Family::Three) ? Ver("3.4") : Ver("2.39");
    const bool shortForm = Is(Family::Two)     ? m_v >= Ver("2.2")
                           : Is(Family::Three) ? m_v > Ver("3.17")
                                               : m_v >= Ver("2.0");
    // Three layouts by age. In type 4, a 2.4 file holds all 128 bytes, a 2.3 file 80 of which 76
    // are kept, and a 2.1 file 76 that must be rearranged. Bytes that the older forms do not
    // supply stay zero.
    if (m_v >= full) {
        std::ranges::copy(m_in.Fixed(kDiscInfoSize), block.begin());
    } else if (shortForm) {
        std::ranges::copy(m_in.Fixed(76), block.begin());
        // These four bytes are not kept but must be consumed, or Tables would start four bytes
        // early.
        m_in.Fixed(4);
    } else {
        bytes::ConvertOldBlock(m_in.Fixed(76), block);
    }
    const int32_t ownCount = Is(Family::Two)     ? Ver("2.37")
                             : Is(Family::Three) ? Ver("3.34")
                                                 : Ver("2.33");
    // Before this version byte 0x4A is not taken from the file but repeats the sessions byte at
    // 0x18.
    if (m_v < ownCount) block[0x4A] = block[0x18];
    // Must follow the conversion, because the codes are looked up at their offsets in the 128-byte
    // layout.
    if (Is(Family::Five) && m_v <= Ver("2.01")) bytes::FixOldestCodes(block);
}

void Reader::Tables() {
    const bool full = Is(Family::Two)     ? m_v >= Ver("2.43")
                      : Is(Family::Three) ? m_v >= Ver("3.1")
                                          : m_v >= Ver("3.09");
    const bool oldForm = (Is(Family::Two) && m_v < Ver("2.05")) || Is(Family::Three);
    auto& tracks = m_file.TrackTable;
    if (full) {
        std::ranges::copy(m_in.Fixed(kTrackTableSize), tracks.begin());
        std::ranges::copy(m_in.Fixed(kSessionTableSize), m_file.SessionTable.begin());
    } else if (!oldForm) {
        std::ranges::copy(m_in.Fixed(2 * kEntriesPerSession * kTrackEntrySize), tracks.begin());
        // Three bytes for each of the two sessions go to bytes 12 to 14 of its 16-byte row, so the
        // second three land at 28 to 30. The other rows stay zero.
        const auto counts = m_in.Fixed(6);
        for (size_t s = 0; s < 2; ++s)
            std::copy(counts.begin() + 3 * s, counts.begin() + 3 * s + 3,
                      m_file.SessionTable.begin() + s * kSessionEntrySize + 12);
    } else {
        // The oldest entries are 24 bytes, enough to reach the end of the ISRC, and are spread 40
        // apart: entry 1 moves from byte 24 to byte 40. This form has no session bytes, so the
        // session table stays zero.
        const auto old = m_in.Fixed(2 * kEntriesPerSession * 24);
        for (size_t e = 0; e < 2 * kEntriesPerSession; ++e)
            std::copy(old.begin() + 24 * e, old.begin() + 24 * e + 24,
                      tracks.begin() + kTrackEntrySize * e);
    }
}

void Reader::Group(std::initializer_list<size_t> channels, uint32_t n, uint32_t repeat) {
    // A zero count leaves the channels as they are, including points from an earlier group.
    if (n == 0) return;
    std::vector<float> stored;
    for (const size_t c : channels) {
        stored.clear();
        const bool whole = m_in.Floats(n, stored);
        auto& points = m_file.Points[c];
        points.clear();
        // The bound applies after repeating: 400 stored points repeated 15 times would make 6000
        // and stop at 5940.
        for (const float v : stored)
            for (uint32_t k = 0; k < repeat && points.size() < kMaxPoints; ++k)
                points.push_back(v);
        // A short series has used up the input, so any word or text still to come throws
        // Truncated. The notice reaches the caller only when nothing but floats was left to read,
        // as with the error series of a type 4 file at 2.2.
        if (!whole) {
            m_result.Notices.push_back(kEndOfFile);
            return;
        }
    }
}

void Reader::Results(std::span<float> items, std::initializer_list<size_t> order) {
    const size_t n = order.size() ? order.size() : items.size();
    std::vector<float> stored;
    const bool whole = m_in.Floats(n, stored);
    // An empty order means float i goes to item i. Items whose floats did not arrive keep their
    // zeros.
    for (size_t i = 0; i < stored.size(); ++i)
        items[order.size() ? order.begin()[i] : i] = stored[i];
    if (!whole) m_result.Notices.push_back(kEndOfFile);
}

void Reader::Type4Rest() {
    const bool two = Is(Family::Two);
    if (m_v <= (two ? Ver("2.2") : Ver("3.3"))) return;
    Results(m_file.AnalogResults, {});
    Group({kRef, kI11, kI3, kBeta}, m_in.Count());
    m_file.TestsRun = m_in.U32();
    m_file.ModuleData = m_in.U32();
    if (!two || m_v >= Ver("2.1")) m_file.DiscSignature = m_in.Text();
    if (m_v >= (two ? Ver("2.43") : Ver("3.14"))) m_file.TestStartSector = m_in.U32();
    if (!two || m_v >= Ver("2.33")) m_file.SafeDiscFound = m_in.U32();
    if (two && m_v >= Ver("2.4")) Texts();
    if (m_v >= (two ? Ver("2.4") : Ver("3.4")))
        m_file.ModuleVersion = std::bit_cast<float>(m_in.U32());
}

void Reader::Type5Rest() {
    if (m_v < Ver("2.0")) {
        Group({kFe, kTe}, m_in.Count());
        Group({kBeta, kJitter}, m_in.Count());
        return;
    }
    Results(m_file.AnalogResults, {});
    Group({kFe, kTe}, m_in.Count());
    // Before 2.35 each stored point stands for 15, so the series is stretched to the later
    // spacing.
    Group({kBeta, kJitter}, m_in.Count(), m_v < Ver("2.35") ? 15 : 1);
    const uint32_t n = m_in.Count();
    // Group clears a channel only when it reaches it. BETA comes last here and may hold points
    // from the group before, which a short REF, I11 or I3 would leave standing. With n zero those
    // earlier points are kept.
    if (n) m_file.Points[kBeta].clear();
    Group({kRef, kI11, kI3, kBeta}, n);
    m_file.TestsRun = m_in.U32();
    // Up to 2.35 bit 0x10000 does the work of the later 0x10, so 0x10003 becomes 0x13.
    if (m_v <= Ver("2.35") && (m_file.TestsRun & 0x10000))
        m_file.TestsRun = (m_file.TestsRun & ~0x10000u) | 0x10;
    m_file.ModuleData = m_in.U32();
    m_file.DiscSignature = m_in.Text();
    m_file.TestStartSector = m_in.U32();
    if (m_v > Ver("2.22")) m_file.SafeDiscFound = m_in.U32();
    if (m_v >= Ver("2.26")) Texts();
    if (m_v > Ver("3.02")) m_file.ModuleVersion = std::bit_cast<float>(m_in.U32());
}

void Reader::Texts() {
    // The values count as present from here on; if a text is then missing, the exception makes
    // ReadWith drop the whole file, so a half-filled set is not returned.
    auto& values = m_file.UserValues.emplace();
    for (auto& v : values)
        v = m_in.Text();
}

void Reader::OldFileSystem() {
    auto& block = m_file.DiscInfo;
    uint8_t fileSystem = 2;
    // Later tests win, so with bytes 0x44 and 0x48 both set the result is 8. Byte 0x44 has to be
    // tested before the disc type from 0x26 overwrites it below.
    if (block[0x44]) fileSystem = 4;
    if (block[0x48]) fileSystem = 8;
    if (block[0x7C]) fileSystem = 32;
    block[0x44] = block[0x26];
    block[0x46] = fileSystem;
}

} // namespace

const char* RefusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return "";
    case Refusal::WrongFileType:
        return "Wrong File Type";
    case Refusal::WrongFileVersion:
        return "Wrong File Version";
    case Refusal::FileError:
        return "File Error";
    case Refusal::Truncated:
        return "Unexpected file format.";
    case Refusal::NoMemory:
        return "Unable to allocate memory";
    }
    // Reached only by a value outside the enumeration, since each case returns.
    return "";
}

TestFileRead ReadTestFile(std::span<const uint8_t> in) {
    return bytes::ReadWith<Reader, TestFileRead>(in);
}

} // namespace rvk::files
