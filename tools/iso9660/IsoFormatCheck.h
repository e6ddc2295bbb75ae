#pragma once
// The ISO 9660 format check: the identifiers of the primary and supplementary volume
// descriptors, their path tables and directories against Level 1, Level 2 and the Joliet
// rules. Plain C++ over a sector reader, so that it runs alike on the analyzer drive and on an
// image; every count and length it takes from the disc is bounded, so a damaged disc ends the
// walk instead of running it out of its buffers or round in circles.
#include "IsoLines.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace rvk::tools {

// Violation kinds as the document keeps them.
enum IsoKind : uint8_t {
    kIsoSystemIdentifier = 0,
    kIsoVolumeIdentifier = 1,
    kIsoDirectoryCharacter = 4,
    kIsoDirectoryLength = 5,
    kIsoFileCharacter = 7,
    kIsoFileLength = 8,
    kIsoLocation = 12,
    kIsoJustification = 15,
};

struct IsoRecord {
    uint32_t Sector = 0;
    uint16_t BytePosition = 0;
    uint8_t Kind = 0;
};
inline constexpr size_t kIsoListSize = 100;
inline constexpr size_t kIsoDescriptorSize = 2048;
inline constexpr size_t kIsoUserBytes = 2048;
// A path table ends after this many records, whatever its size says.
inline constexpr uint32_t kIsoPathTableRecords = 65535;

struct IsoCheckInput {
    // The descriptors as disc identification stored them; a zero type byte: none.
    std::span<const uint8_t> Primary, Supplementary;
    bool Joliet = false; // the supplementary descriptor is a Joliet one
    uint32_t FirstDescriptorSector = 16;
    bool Level1 = false;
    bool Dvd = false; // 2048-byte sectors without header; else raw 2352-byte CD sectors
};

// One sector as read (raw 2352 bytes for a CD, 2048 for a DVD), valid until the next call;
// empty when the read failed.
using IsoSectorReader = std::function<std::span<const uint8_t>(uint32_t sector)>;
// Lets pending window messages run; false when the check is to stop.
using IsoPump = std::function<bool()>;
// The dialog's status line.
using IsoStatus = std::function<void(const char* text)>;
// Each result line as it is listed.
using IsoLineSink = std::function<void(const std::string& line)>;

struct IsoCheckResult {
    IsoLines Lines;
    // As the document keeps it: the 101st record overwrites the first.
    std::array<IsoRecord, kIsoListSize> List{};
    std::vector<IsoRecord> Records; // every one, in order
    uint32_t KindsFound = 0;        // bit k: a record of kind k was written
    uint8_t Level1 = 0, Compliant = 1;
    bool Stopped = false;

    bool Found(uint8_t kind) const { return (KindsFound >> kind & 1) != 0; }
};

class IsoFormatCheck {
public:
    IsoFormatCheck(const IsoCheckInput& input, IsoSectorReader reader, IsoPump pump = {},
                   IsoStatus status = {});

    IsoCheckResult CheckFormat();
    void SetLineSink(IsoLineSink sink) { m_lineSink = std::move(sink); }

    static bool IsValidJolietChar(uint16_t c);

private:
    struct Char {
        uint16_t Value;
        uint32_t Offset; // of its first byte in the record
    };
    // An identifier's characters, on the stack: the walk meets one per record.
    struct Chars {
        std::array<Char, 255> items;
        size_t count = 0;
        size_t size() const { return count; }
        const Char& operator[](size_t i) const { return items[i]; }
        void push_back(const Char& c) { items[count++] = c; }
        void resize(size_t n) { count = n; }
        const Char* begin() const { return items.data(); }
        const Char* end() const { return items.data() + count; }
    };
    // A record read into its buffer: where its first byte is and how many of its bytes lie in
    // that sector (the rest in the next).
    struct Place {
        uint32_t Sector = 0;
        uint32_t Position = 0;
        uint32_t FirstPart = 0;
    };

    void CheckVolumeDescriptor(int index);
    void CheckPathTablesAndDirectories(int index);
    bool CheckPathTableRecord(int index, const Place& at);
    void CheckDirectories(int index, uint32_t location);
    enum class Copied { Whole, ReadFailed, PastLimit };
    // Copies the record of length at the walk's place into buffer, completing it from the next
    // sector when that lies below limit, and moves the place behind it.
    Copied CopyRecord(uint8_t* buffer, const uint8_t* user, uint32_t length, uint32_t limit);
    // > 0 the record's length; 0 a read failure (the check stops); -1 the table runs out of
    // the volume.
    int ReadPathTableRecord();
    // > 0 the record's length; 0 a zero length byte; -1 a read failure; -2 a record that runs
    // past its extent.
    int ReadDirectoryRecord();

    bool Stopped();
    bool JolietIndex(int index) const { return index == 2 && m_input.Joliet; }
    const uint8_t* Descriptor(int index) const {
        return index == 1 ? m_primary.data() : m_supplementary.data();
    }
    std::span<const uint8_t> ReadSector(uint32_t sector);
    void Copy(uint8_t* buffer, uint32_t length, std::span<const uint8_t> first, uint32_t at,
              uint32_t& firstPart, bool& crossed, bool& readFailed, uint32_t limit);
    // The sector and position (header counted in) of byte offset of the record at.
    void Locate(const Place& at, uint32_t offset, uint32_t& sector, uint32_t& position) const;
    void Violation(uint8_t kind, uint32_t sector, uint32_t position, const char* format);
    void RecordViolation(uint8_t kind, const Place& at, uint32_t offset, const char* format);
    Chars Identifier(int index, const uint8_t* record, uint32_t lengthAt, uint32_t length,
                     bool directory) const;
    void CheckDirectoryIdentifier(int index, const Place& at, const uint8_t* record,
                                  uint32_t lengthAt, bool fromPathTable);
    void CheckFileIdentifier(int index, const Place& at, const uint8_t* record);
    void List(const char* line);
    void Listed(); // hands the line just listed to the sink
    void Status(const char* text) const {
        if (m_status) m_status(text);
    }

    IsoCheckInput m_input;
    IsoSectorReader m_reader;
    IsoPump m_pump;
    IsoStatus m_status;
    IsoLineSink m_lineSink;
    std::array<uint8_t, kIsoDescriptorSize> m_primary{}, m_supplementary{};
    uint32_t m_headerLength = 0;
    bool m_abort = false;
    IsoCheckResult m_result;
    size_t m_writePosition = 0;

    // The walk's place: the current sector and position in its user data.
    uint32_t m_sector = 0, m_position = 0;
    uint32_t m_volumeSize = 0; // of the descriptor being checked
    uint32_t m_extentEnd = 0;  // the directory's first sector behind its extent
    Place m_place;             // of the record last read
    std::array<uint8_t, 264> m_pathRecord{};
    std::array<uint8_t, 255> m_directoryRecord{};
    std::unordered_set<uint32_t> m_walked; // directory sectors of this descriptor
};

} // namespace rvk::tools
