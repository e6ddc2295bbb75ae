/*
 * Checks the volume descriptors, path tables and directories of an ISO 9660 file system and
 * collects every violation with its sector and byte. CheckFormat finds the sector header's length,
 * then takes the primary and the supplementary descriptor in turn. Each path table record leads to
 * one directory, which CheckDirectories walks without descending further, as subdirectories have
 * path table records of their own. Both walks share one reading place, m_sector and m_position,
 * and CopyRecord moves it on and notes in m_place where the record began. m_abort ends all loops,
 * whether a read failed or the pump asked for it.
 */
#include "IsoFormatCheck.h"

#include "ByteSpan.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace rvk::tools {

namespace {

using rvk::disc::Le32;

constexpr uint32_t kRawSectorBytes = 2352;

bool IsDChar(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsAChar(uint16_t c) {
    // The range from '%' to '?' takes in the digits and most punctuation, but leaves out '#', '$'
    // and '@'.
    return c == ' ' || c == '!' || c == '"' || (c >= '%' && c <= '?') || (c >= 'A' && c <= 'Z') ||
           c == '_';
}
// A two-byte character at Level 1 passes as its low byte would, and only below 0x80.
bool PassesLevel1(uint16_t c, bool (*rule)(uint16_t)) {
    // The limit comes first: 0x0141 fails although its low byte is 'A'.
    return c < 0x80 && rule(c);
}

// Every line ends in this; the text before it names the violation.
constexpr std::string_view kWhere = " at Sector %d, Byte %Xh";

constexpr const char* kVolumeLine = "Illegal Volume Identifier at Sector %d, Byte %Xh";
constexpr const char* kSystemLine = "Illegal System Identifier at Sector %d, Byte %Xh";
constexpr const char* kDirectoryCharLine =
    "Illegal Directory Identifier Character at Sector %d, Byte %Xh";
constexpr const char* kDirectoryLine = "Illegal Directory Identifier at Sector %d, Byte %Xh";
constexpr const char* kDirectoryLengthLine =
    "Illegal Directory Identifier Length at Sector %d, Byte %Xh";
constexpr const char* kFileCharLine = "Illegal File Identifier Character at Sector %d, Byte %Xh";
constexpr const char* kFileLengthLine = "Illegal File Identifier Length at Sector %d, Byte %Xh";
constexpr const char* kLocationLine = "Invalid Directory Location at Sector %d, Byte %Xh";
constexpr const char* kRecordLine = "Invalid Directory Record at Sector %d, Byte %Xh";

// The lines fill in where the violation lies.
static_assert(std::string_view(kVolumeLine).ends_with(kWhere));
static_assert(std::string_view(kSystemLine).ends_with(kWhere));
static_assert(std::string_view(kDirectoryCharLine).ends_with(kWhere));
static_assert(std::string_view(kDirectoryLine).ends_with(kWhere));
static_assert(std::string_view(kDirectoryLengthLine).ends_with(kWhere));
static_assert(std::string_view(kFileCharLine).ends_with(kWhere));
static_assert(std::string_view(kFileLengthLine).ends_with(kWhere));
static_assert(std::string_view(kLocationLine).ends_with(kWhere));
static_assert(std::string_view(kRecordLine).ends_with(kWhere));

} // namespace

IsoFormatCheck::IsoFormatCheck(const IsoCheckInput& input, IsoSectorReader reader, IsoPump pump,
                               IsoStatus status)
    : m_input(input), m_reader(std::move(reader)), m_pump(std::move(pump)),
      m_status(std::move(status)) {
    // The descriptors are copied and the spans then turned to the copies, so the check does not
    // depend on the caller's buffers staying unchanged. The minimum keeps the copy within a short
    // input.
    std::copy_n(input.Primary.begin(), std::min(input.Primary.size(), kIsoDescriptorSize),
                m_primary.begin());
    std::copy_n(input.Supplementary.begin(),
                std::min(input.Supplementary.size(), kIsoDescriptorSize), m_supplementary.begin());
    m_input.Primary = m_primary;
    m_input.Supplementary = m_supplementary;
}

bool IsoFormatCheck::IsValidJolietChar(uint16_t c) {
    if (c < 0x20) return false;
    switch (c) {
    case '*':
    case '/':
    case ':':
    case ';':
    case '?':
    case '\\':
        return false;
    default:
        return true;
    }
}

// Once set, the flag stays set and the pump is not called again. Without a pump only a failed read
// can set it.
bool IsoFormatCheck::Stopped() {
    if (!m_abort && m_pump && !m_pump()) m_abort = true;
    return m_abort;
}

std::span<const uint8_t> IsoFormatCheck::ReadSector(uint32_t sector) {
    const std::span<const uint8_t> data = m_reader(sector);
    const size_t need = m_input.Dvd ? kIsoUserBytes : kRawSectorBytes;
    // A short sector counts as a failed read, because callers index past the header without
    // checking the size again.
    if (data.size() < need) return {};
    return data;
}

void IsoFormatCheck::Violation(uint8_t kind, uint32_t sector, uint32_t position,
                               const char* format) {
    const IsoRecord record{sector, uint16_t(position), kind};
    // List is a ring: when it is full, the next violation overwrites the oldest. Records keeps
    // them all in the order found.
    m_result.List[m_writePosition] = record;
    m_writePosition = (m_writePosition + 1) % kIsoListSize;
    m_result.Records.push_back(record);
    m_result.KindsFound |= 1u << kind;
    // A null format records the violation without a line of its own.
    if (format) {
        m_result.Lines.Add(format, sector, position);
        Listed();
    }
    // Only directory and file identifier faults and a malformed directory record cost compliance;
    // volume and system identifiers and a bad location are listed but leave the verdict alone. The
    // format is compared as a pointer, so callers must pass kRecordLine itself, not an equal text.
    if (kind == kIsoDirectoryCharacter || kind == kIsoDirectoryLength ||
        kind == kIsoFileCharacter || kind == kIsoFileLength || format == kRecordLine)
        m_result.Compliant = 0;
}

// Turns an offset within a record into a place on the disc, also for a record split over two
// sectors. With a 16-byte header and a record at 2040 whose first 8 bytes fit, offset 3 lies at
// byte 2059 of the sector and offset 10 at byte 18 of the next.
void IsoFormatCheck::Locate(const Place& at, uint32_t offset, uint32_t& sector,
                            uint32_t& position) const {
    if (offset < at.FirstPart) {
        sector = at.Sector;
        position = m_headerLength + at.Position + offset;
    } else {
        sector = at.Sector + 1;
        position = m_headerLength + offset - at.FirstPart;
    }
}

void IsoFormatCheck::RecordViolation(uint8_t kind, const Place& at, uint32_t offset,
                                     const char* format) {
    uint32_t sector = 0, position = 0;
    Locate(at, offset, sector, position);
    Violation(kind, sector, position, format);
}

void IsoFormatCheck::List(const char* line) {
    m_result.Lines.Add(line);
    Listed();
}

void IsoFormatCheck::Listed() {
    if (m_lineSink) m_lineSink(m_result.Lines.back());
}

IsoCheckResult IsoFormatCheck::CheckFormat() {
    m_result = IsoCheckResult{};
    m_result.Level1 = m_input.Level1 ? 1 : 0;
    m_writePosition = 0;
    m_abort = false;

    const std::span<const uint8_t> first = ReadSector(m_input.FirstDescriptorSector);
    if (first.empty()) {
        m_abort = true;
    } else {
        // Byte 15 of a raw sector is its mode. Mode 2 has 8 bytes of subheader after the 16 of
        // sync and header; a DVD sector begins with user data. The length found here serves for
        // every later sector.
        m_headerLength = m_input.Dvd ? 0 : first[15] == 2 ? 24 : 16;
    }
    for (int index = 1; index <= 2 && !m_abort; ++index) {
        // A type byte of 0 means the disc has no such descriptor.
        if (Descriptor(index)[0] == 0) continue;
        List(index == 1 ? "Primary Volume Descriptor:" : "Supplementary Volume Descriptor:");
        CheckVolumeDescriptor(index);
        CheckPathTablesAndDirectories(index);
        if (m_abort) break;
        if (!m_result.Found(kIsoDirectoryCharacter) && !m_result.Found(kIsoDirectoryLength))
            List("    Directory Identifiers OK");
        if (!m_result.Found(kIsoFileCharacter) && !m_result.Found(kIsoFileLength))
            List("    File Identifiers OK");
    }
    m_result.Stopped = m_abort;
    // Moving the result out leaves m_result unusable, which is why each run begins by making a new
    // one.
    return std::move(m_result);
}

void IsoFormatCheck::CheckVolumeDescriptor(int index) {
    Status("Checking Volume Descriptors...");
    if (m_abort) return;
    const uint8_t* d = Descriptor(index);
    const uint32_t sector = 15 + uint32_t(index);
    const bool joliet = JolietIndex(index);
    const bool level1 = m_input.Level1;

    // A Joliet volume identifier is 16 big-endian characters in bytes 40 to 71. The loop goes on
    // after the first illegal character, since a justification fault may still follow.
    if (joliet) {
        bool padded = false, justified = false, illegal = false;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t at = 40 + 2 * i;
            const uint16_t c = uint16_t(d[at] << 8 | d[at + 1]);
            if (c == 0) {
                padded = true;
                continue;
            }
            // A character after a zero means the text is not packed to the left: 'A', 0, 'B'
            // records byte 44, once. It gets no line here; the general one follows after the loop.
            if (padded && !justified) {
                justified = true;
                Violation(kIsoJustification, sector, at, nullptr);
            }
            if (illegal) continue;
            const bool ok = level1 ? c == ' ' || PassesLevel1(c, IsDChar) : IsValidJolietChar(c);
            if (!ok) {
                illegal = true;
                Violation(kIsoVolumeIdentifier, sector, at, kVolumeLine);
            }
        }
    } else {
        // Without Joliet only Level 1 restricts the characters; at Level 2 the loop does not run.
        for (uint32_t at = 40; at < 72 && level1; ++at) {
            if (d[at] == ' ' || IsDChar(d[at])) continue;
            Violation(kIsoVolumeIdentifier, sector, at, kVolumeLine);
            break;
        }
    }
    if (!m_result.Found(kIsoVolumeIdentifier)) List("    Volume Identifier OK");
    if (m_result.Found(kIsoJustification)) List("Illegal Character Justification");

    if (level1) {
        // Joliet characters take two bytes, so the 32 bytes of the system identifier hold 16 of
        // them.
        const uint32_t step = joliet ? 2 : 1;
        for (uint32_t at = 8; at < 40; at += step) {
            const uint16_t c = joliet ? uint16_t(d[at] << 8 | d[at + 1]) : d[at];
            if (PassesLevel1(c, IsAChar)) continue;
            Violation(kIsoSystemIdentifier, sector, at, kSystemLine);
            break;
        }
    }
    if (!m_result.Found(kIsoSystemIdentifier)) List("    System Identifier OK");
}

void IsoFormatCheck::CheckPathTablesAndDirectories(int index) {
    if (m_abort) return;
    Status("\n\rChecking Path Tables...");
    Status("\n\rChecking Directories...");
    const std::span<const uint8_t> d(Descriptor(index), kIsoDescriptorSize);
    m_volumeSize = Le32(d, 80);
    // Each descriptor starts with no sectors walked, but its two tables share the set. A directory
    // reached through the first table is thus not walked again from the second, whose records are
    // still checked.
    m_walked.clear();
    // The table's size in bytes is at 132, the little-endian table's location at 140 and that of
    // its optional copy at 144.
    const uint32_t size = Le32(d, 132);
    const uint32_t tables[2] = {Le32(d, 140), Le32(d, 144)};
    for (int t = 0; t < 2 && !m_abort; ++t) {
        // The optional table at the same place is the same table.
        if (size == 0 || tables[t] == 0 || (t == 1 && tables[1] == tables[0])) continue;
        m_sector = tables[t];
        m_position = 0;
        uint64_t done = 0;
        // The record limit and the volume size bound the walk even when the table's stated size is
        // far too large.
        for (uint32_t records = 0; !m_abort && records < kIsoPathTableRecords;) {
            if (m_sector >= m_volumeSize) break;
            const int length = ReadPathTableRecord();
            // A failed read and a record running past the volume both end this table; only the
            // failed read sets m_abort and so ends the rest.
            if (length <= 0) break;
            done += uint32_t(length);
            ++records;
            const Place at = m_place;
            if (!CheckPathTableRecord(index, at)) break;
            const uint32_t location = Le32(m_pathRecord, 2);
            // The directory walk moves the place; the table goes on behind its record.
            const uint32_t sector = m_sector, position = m_position;
            CheckDirectories(index, location);
            m_sector = sector;
            m_position = position;
            if (done >= size) break;
        }
    }
}

IsoFormatCheck::Copied IsoFormatCheck::CopyRecord(uint8_t* buffer, const uint8_t* user,
                                                  uint32_t length, uint32_t limit) {
    const uint32_t firstPart = std::min(length, uint32_t(kIsoUserBytes) - m_position);
    // Set before anything can fail, so that a caller can still report where a cut-off record
    // began.
    m_place = {m_sector, m_position, firstPart};
    // The first part must be copied before the next sector is read, because the reader may reuse
    // the buffer that user points into. A 34-byte record at 2040 takes 8 bytes here and 26 from
    // the next sector, and the place moves to 26 there.
    std::memcpy(buffer, user + m_position, firstPart);
    if (length > firstPart) {
        if (m_sector + 1 >= limit) return Copied::PastLimit;
        const std::span<const uint8_t> next = ReadSector(m_sector + 1);
        if (next.empty()) {
            m_abort = true;
            return Copied::ReadFailed;
        }
        std::memcpy(buffer + firstPart, next.data() + m_headerLength, length - firstPart);
        ++m_sector;
        m_position = length - firstPart;
    } else {
        m_position += length;
    }
    // A record ending exactly at the sector's end moves the place to the next sector, so
    // m_position always indexes a byte within the user data.
    if (m_position == kIsoUserBytes) {
        ++m_sector;
        m_position = 0;
    }
    return Copied::Whole;
}

int IsoFormatCheck::ReadPathTableRecord() {
    const std::span<const uint8_t> data = ReadSector(m_sector);
    if (data.empty()) {
        m_abort = true;
        return 0;
    }
    const uint8_t* user = data.data() + m_headerLength;
    // The first byte is the identifier's length; 8 fixed bytes come before the identifier and an
    // odd total is padded. An identifier of 5 bytes makes a record of 14.
    uint32_t length = uint32_t(user[m_position]) + 8;
    length += length & 1;
    switch (CopyRecord(m_pathRecord.data(), user, length, m_volumeSize)) {
    case Copied::Whole:
        return int(length);
    case Copied::PastLimit:
        return -1;
    default:
        return 0;
    }
}

bool IsoFormatCheck::CheckPathTableRecord(int index, const Place& at) {
    // A location outside the volume ends the table, since nothing could be walked there. The field
    // begins at byte 2 of the record.
    if (Le32(m_pathRecord, 2) >= m_volumeSize) {
        RecordViolation(kIsoLocation, at, 2, kLocationLine);
        return false;
    }
    CheckDirectoryIdentifier(index, at, m_pathRecord.data(), 0, true);
    return true;
}

// Gives the characters with their offsets in the record, so that a violation can name its exact
// byte. Joliet pairs two bytes, high byte first, and an odd last byte is dropped: 5 bytes give 2
// characters.
IsoFormatCheck::Chars IsoFormatCheck::Identifier(int index, const uint8_t* record, uint32_t at,
                                                 uint32_t length, bool directory) const {
    Chars chars;
    if (!JolietIndex(index)) {
        for (uint32_t i = 0; i < length; ++i)
            chars.push_back({record[at + i], at + i});
        return chars;
    }
    // The identifiers of a directory itself and of its parent stay one byte.
    if (directory && length == 1 && record[at] <= 1) {
        chars.push_back({record[at], at});
        return chars;
    }
    for (uint32_t i = 0; i + 1 < length; i += 2)
        chars.push_back({uint16_t(record[at + i] << 8 | record[at + i + 1]), at + i});
    return chars;
}

// Serves both record kinds: a path table record has the length at 0 and the identifier at 8, a
// directory record has them at 32 and 33.
void IsoFormatCheck::CheckDirectoryIdentifier(int index, const Place& at, const uint8_t* record,
                                              uint32_t lengthAt, bool fromPathTable) {
    const uint32_t length = record[lengthAt];
    const Chars chars = Identifier(index, record, fromPathTable ? 8 : 33, length, true);
    const bool joliet = JolietIndex(index);
    const bool level1 = m_input.Level1;
    // In Joliet the single byte matters: a two-byte character of value 0 or 1 is an ordinary,
    // illegal one.
    const bool ownOrParent = chars.size() == 1 && chars[0].Value <= 1 && (!joliet || length == 1);

    auto lengthRule = [&] {
        // Level 1 counts characters, the other rules count bytes. A Joliet name of 9 characters is
        // too long at Level 1, but with 18 bytes well within 128 at Level 2.
        const bool tooLong = level1 ? chars.size() > 8 : length > (joliet ? 128u : 31u);
        if (tooLong) RecordViolation(kIsoDirectoryLength, at, lengthAt, kDirectoryLengthLine);
    };
    auto charRule = [&] {
        if (!level1 && !joliet) return;
        for (const Char& c : chars) {
            if (ownOrParent || (!joliet && c.Value <= 1)) continue;
            const bool ok = level1 ? PassesLevel1(c.Value, IsDChar) : IsValidJolietChar(c.Value);
            if (ok) continue;
            RecordViolation(kIsoDirectoryCharacter, at, c.Offset,
                            level1 && !fromPathTable ? kDirectoryLine : kDirectoryCharLine);
            break;
        }
    };
    // The order decides which line is listed first when a name breaks both rules.
    if (level1 && !fromPathTable) {
        charRule();
        lengthRule();
    } else {
        lengthRule();
        charRule();
    }
}

void IsoFormatCheck::CheckFileIdentifier(int index, const Place& at, const uint8_t* record) {
    Chars chars = Identifier(index, record, 33, record[32], false);
    // The version is cut at the last ';' and the name split at the last '.': "README.TXT;1" leaves
    // a name of 6 and an extension of 3. In "A.B.TXT" the first dot belongs to the name and fails
    // the Level 1 character rule.
    for (size_t i = chars.size(); i-- > 0;) {
        if (chars[i].Value == ';') {
            chars.resize(i);
            break;
        }
    }
    // Without a dot this stays one past the end, so the whole identifier is the name and the loop
    // below skips nothing.
    size_t dot = chars.size();
    for (size_t i = chars.size(); i-- > 0;) {
        if (chars[i].Value == '.') {
            dot = i;
            break;
        }
    }
    const size_t nameLength = dot;
    const size_t extensionLength = dot < chars.size() ? chars.size() - dot - 1 : 0;
    const bool joliet = JolietIndex(index);

    if (m_input.Level1) {
        if (nameLength > 8 || extensionLength > 3)
            RecordViolation(kIsoFileLength, at, 32, kFileLengthLine);
        // Catches an identifier that is empty or only a dot once its version is cut.
        if (nameLength == 0 && extensionLength == 0)
            RecordViolation(kIsoFileLength, at, 32, kDirectoryLine);
    } else if (joliet) {
        if (nameLength == 0 && extensionLength == 0)
            RecordViolation(kIsoFileLength, at, 32, kDirectoryLine);
        // Counts two bytes a character without the dot: 64 characters pass, 65 do not.
        if (2 * (nameLength + extensionLength) > 128)
            RecordViolation(kIsoFileLength, at, 32, kFileLengthLine);
    } else {
        // At Level 2 without Joliet only the length is checked, so the character loop is not
        // reached.
        if (nameLength + extensionLength > 30)
            RecordViolation(kIsoFileLength, at, 32, kFileLengthLine);
        return;
    }
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i == dot) continue;
        const uint16_t c = chars[i].Value;
        const bool ok = m_input.Level1 ? PassesLevel1(c, IsDChar) : IsValidJolietChar(c);
        if (ok) continue;
        RecordViolation(kIsoFileCharacter, at, chars[i].Offset, kFileCharLine);
        break;
    }
}

// Gives the record's length, 0 when the sector holds no further record, -1 for a failed read and
// -2 for a record that runs past the directory's extent.
int IsoFormatCheck::ReadDirectoryRecord() {
    const std::span<const uint8_t> data = ReadSector(m_sector);
    if (data.empty()) {
        m_abort = true;
        return -1;
    }
    const uint8_t* user = data.data() + m_headerLength;
    const uint32_t length = user[m_position];
    if (length == 0) return 0;
    const uint32_t sector = m_sector;
    switch (CopyRecord(m_directoryRecord.data(), user, length, m_extentEnd)) {
    case Copied::Whole:
        // A record completed from the next sector walks that sector too.
        if (m_sector == sector + 1 && m_position != 0) m_walked.insert(m_sector);
        return int(length);
    case Copied::PastLimit:
        return -2;
    default:
        return -1;
    }
}

void IsoFormatCheck::CheckDirectories(int index, uint32_t location) {
    // The insert is also the test: a directory already walked under this descriptor returns here,
    // which also ends cycles between tables and directories.
    if (m_abort || !m_walked.insert(location).second) return;
    m_sector = location;
    m_position = 0;
    m_extentEnd = location + 1; // until the first record gives the extent
    const uint8_t* r = m_directoryRecord.data();
    for (bool first = true;; first = false) {
        // The pump runs once before each record but the first. A stop returns without a line,
        // unlike a failed read.
        if (!first && Stopped()) return;
        const int length = ReadDirectoryRecord();
        if (length == -1) {
            List("Drive Error");
            return;
        }
        // 33 fixed bytes and at least one of identifier make 34 the least length, and the
        // identifier must fit the rest: a record of 40 holds at most 7.
        if (length == -2 || (length > 0 && (length < 34 || r[32] > length - 33))) {
            RecordViolation(kIsoLocation, m_place, 0, kRecordLine);
            return;
        }
        // A zero length means the rest of the sector is unused; the next record begins with the
        // next sector.
        if (length == 0) {
            ++m_sector;
            m_position = 0;
        } else {
            if (first) {
                // The first record describes the directory itself, with its size at byte 10. Sizes
                // round up to whole sectors, at least one: from sector 30, 4096 bytes end the
                // extent at 32 and 4097 at 33. The sum is taken in 64 bits so that a huge size
                // cannot wrap past the volume check.
                const uint64_t bytes = Le32(std::span<const uint8_t>(r, 34), 10);
                const uint64_t end =
                    uint64_t(location) +
                    std::max<uint64_t>(1, (bytes + kIsoUserBytes - 1) / kIsoUserBytes);
                m_extentEnd = uint32_t(std::min<uint64_t>(end, m_volumeSize));
                if (end > m_volumeSize) RecordViolation(kIsoLocation, m_place, 10, kLocationLine);
            }
            // Bit 1 of the flags at byte 25 marks a directory.
            if (r[25] & 2)
                CheckDirectoryIdentifier(index, m_place, r, 32, false);
            else
                CheckFileIdentifier(index, m_place, r);
        }
        // Into a new sector: one another directory has walked is not walked again.
        while (m_position == 0 && m_sector < m_extentEnd && m_walked.count(m_sector))
            ++m_sector;
        // Tested before the sector is marked, so a sector beyond this extent stays free for the
        // directory it belongs to.
        if (m_sector >= m_extentEnd) return;
        if (m_position == 0) m_walked.insert(m_sector);
    }
}

} // namespace rvk::tools
