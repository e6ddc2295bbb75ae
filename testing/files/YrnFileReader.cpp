/*
 * Reads a DVD test file front to back with one cursor, so the order of the reads is the format and
 * none can be moved. Header runs first because the version it finds decides the layout of the
 * block, the outcome words and everything after the error series. Missing floats leave a notice
 * and reading goes on, while a wrong type, a wrong version or a run table larger than the rest of
 * the file ends the read by an exception.
 */
#include "YrnFileReader.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <new>

#include "FileBytes.h"
#include "FileVersion.h"

namespace rvk::files {

namespace {

using bytes::Cursor;
using bytes::kEndOfFile;
using bytes::Refused;
using bytes::Truncated;

class Reader {
public:
    // The result must already hold a file value, because m_file refers straight into it.
    Reader(std::span<const uint8_t> bytes, YrnFileRead& result)
        : m_in(bytes), m_result(result), m_file(*result.File) {}

    void Read();

private:
    void Header();
    void Block();
    // One group of series after its count, each with n points; before 1.06 each pair of
    // stored values was one point, the larger.
    void Group(std::initializer_list<size_t> channels, uint32_t n, bool pairs = false);
    void Results(std::span<float> items);
    void CurrentRest();
    void OldRest();
    void RunTable();

    template <size_t N> void Bytes(std::array<uint8_t, N>& out) {
        std::ranges::copy(m_in.Fixed(N), out.begin());
    }

    Cursor m_in;
    YrnFileRead& m_result;
    YrnFile& m_file;
    int32_t m_v = 0;
    bool m_current = false;
};

void Reader::Read() {
    Header();
    Block();
    std::ranges::copy(m_in.Fixed(kPhysicalFormatSize), m_file.PhysicalFormat.begin());
    Bytes(m_file.CopyProtection);
    Bytes(m_file.ManagementData);
    if (m_current) {
        std::ranges::copy(m_in.Fixed(kTrackTableSize), m_file.TrackTable.begin());
        Bytes(m_file.SessionTable);
    }
    Bytes(m_file.PrimaryDescriptor);
    Bytes(m_file.SupplementaryDescriptor);
    // The older layout has five outcome words; the others keep their zeros.
    for (size_t k = 0; k < (m_current ? kOutcomeWords : 5u); ++k)
        m_file.Outcomes[k] = m_in.U32();
    m_file.IsoLevel1 = m_in.U8();
    m_file.IsoCompliant = m_in.U8();
    m_file.DiscId = m_in.Text();
    Results(m_file.ErrorRateResults);
    Group({0, 1, 2, 3, 4, 5, kUncr}, m_in.Count(), m_v <= Ver("1.05"));
    if (m_current)
        CurrentRest();
    else
        OldRest();
    // Runs after both layouts. In the older one no session table was read, so the table passed
    // here is still all zeros.
    bytes::CheckTrackNumbers(m_file.DiscInfo, m_file.SessionTable);
}

// The older layout ends after the disc's words.
void Reader::OldRest() {
    m_file.DiscSignature = m_in.Text();
    m_file.TestStartSector = m_in.U32();
    m_file.RunKinds = m_in.U32();
    if (m_v >= Ver("2.2")) m_file.ModuleData = m_in.U32();
    if (m_v >= Ver("2.22")) m_file.SafeDiscFound = m_in.U32();
}

void Reader::CurrentRest() {
    Results(m_file.AnalogResults);
    Group({kFe, kTe}, m_in.Count());
    Group({kBeta, kJitter}, m_in.Count());
    // The REF group's BETA, when there is one, replaces the BETA/JITTER group's.
    const uint32_t r = m_in.Count();
    // Group stops at the first short series. Without this clear, a cut in REF, I11 or I3 would
    // leave the other group's BETA standing beside a REF group it does not belong to.
    if (r) m_file.Points[kBeta].clear();
    Group({kRef, kI11, kI3, kBeta}, r);
    m_file.DiscSignature = m_in.Text();
    m_file.TestStartSector = m_in.U32();
    m_file.RunKinds = m_in.U32();
    m_file.ModuleData = m_in.U32();
    m_file.SafeDiscFound = m_in.U32();
    // Present from here on, even if all the texts are empty; the older layout leaves it absent.
    auto& values = m_file.UserValues.emplace();
    for (auto& v : values)
        v = m_in.Text();
    RunTable();
    m_file.ModuleVersion = std::bit_cast<float>(m_in.U32());
}

void Reader::Header() {
    const auto header = m_in.Fixed(kHeaderSize);
    // Type and major digit are recorded before the checks below can refuse the file.
    m_result.Type = header[0];
    m_result.Major = char(header[2]);
    if (header[0] != 4) throw Refused{Refusal::WrongFileType};
    if (header[2] < '0' || header[2] > '3') throw Refused{Refusal::WrongFileVersion};
    m_v = m_result.Version = ParseFileVersion(header.subspan<2, 6>());
    // One exact version has the current layout; any other that passed the checks, a later one
    // included, is read as the older layout.
    m_current = m_v == Ver("2.43");
    m_file.AnalyzerId = bytes::HeaderAnalyzerId(header);
}

void Reader::Block() {
    auto& block = m_file.DiscInfo;
    if (m_current) {
        Bytes(block);
        return;
    }
    // The conversion comes first because the two adjustments below work on the converted block.
    bytes::ConvertOldBlock(m_in.Fixed(76), block);
    if (m_v < Ver("2.37")) block[0x4A] = block[0x18];
    if (m_v <= Ver("2.01")) bytes::FixOldestCodes(block);
}

// A count of 0 leaves the channels untouched. With pairs, n counts stored values, not points: 3,
// 7, 2, 4, 9 become 7, 4, 9, the odd last value standing alone. A short series keeps the points
// that were there, adds one notice and skips the group's remaining channels.
void Reader::Group(std::initializer_list<size_t> channels, uint32_t n, bool pairs) {
    if (n == 0) return;
    std::vector<float> stored;
    for (const size_t c : channels) {
        stored.clear();
        const bool whole = m_in.Floats(n, stored);
        auto& points = m_file.Points[c];
        points.clear();
        for (size_t i = 0; i < stored.size(); i += pairs ? 2 : 1)
            points.push_back(pairs && i + 1 < stored.size() ? std::max(stored[i], stored[i + 1])
                                                            : stored[i]);
        if (!whole) {
            m_result.Notices.push_back(kEndOfFile);
            return;
        }
    }
}

// When the file runs short, the items it lacks keep their earlier values.
void Reader::Results(std::span<float> items) {
    std::vector<float> stored;
    const bool whole = m_in.Floats(items.size(), stored);
    std::ranges::copy(stored, items.begin());
    if (!whole) m_result.Notices.push_back(kEndOfFile);
}

// The count, then every entry's record count and flag, then the records of the flagged
// entries; each part no larger than what the file still holds.
void Reader::RunTable() {
    const uint16_t count = m_in.U16();
    if (size_t(count) * 8 > m_in.Left()) throw Truncated{};
    auto& table = m_file.RunTable;
    table.resize(count);
    for (YrnRunEntry& entry : table) {
        entry.RecordCount = m_in.U32();
        entry.Flag = m_in.U32();
    }
    for (YrnRunEntry& entry : table) {
        // An entry without the flag has no records in the file, though its count may be above 0.
        if (!entry.Flag) continue;
        // The product needs 64 bits: 20,000,000 records make 5,600,000,000 bytes, which would wrap
        // in 32 bits and pass the check below.
        const uint64_t size = uint64_t(entry.RecordCount) * kRunRecordSize;
        if (size > m_in.Left()) throw Truncated{};
        const auto records = m_in.Fixed(size_t(size));
        entry.Records.assign(records.begin(), records.end());
    }
}

} // namespace

YrnFileRead ReadYrnFile(std::span<const uint8_t> in) {
    return bytes::ReadWith<Reader, YrnFileRead>(in);
}

} // namespace rvk::files
