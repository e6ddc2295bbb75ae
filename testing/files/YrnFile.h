#pragma once
// What a DVD test file holds, section by section: the value the reader makes of a file's bytes
// and the writer makes bytes of. It shares the CD file's header, disc block, tables, texts and
// series encodings; the disc structures and run records stay the bytes they are in the file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestFile.h"

namespace rvk::files {

inline constexpr size_t kPhysicalFormatSize = 4084;
inline constexpr size_t kCopyProtectionSize = 8;
inline constexpr size_t kManagementDataSize = 12;
inline constexpr size_t kDvdErrorRateItems = 21;
inline constexpr size_t kRunRecordSize = 280;

// The DVD channels share the CD's numbering: seven error channels ending in UNCR, then REF,
// MOD, RES, BETA, FE, TE, JITTER (kRef to kJitter).
enum DvdSeries : size_t { kPib = 0, kUncr = 6 };

// One entry of the run table: its records are kept only to be written again.
struct YrnRunEntry {
    uint32_t RecordCount = 0;
    uint32_t Flag = 0;
    std::vector<uint8_t> Records; // RecordCount records of 280 bytes when Flag is set

    bool operator==(const YrnRunEntry&) const = default;
};

struct YrnFile {
    std::string AnalyzerId;
    std::array<uint8_t, kDiscInfoSize> DiscInfo{};
    std::vector<uint8_t> PhysicalFormat = std::vector<uint8_t>(kPhysicalFormatSize);
    std::array<uint8_t, kCopyProtectionSize> CopyProtection{};
    std::array<uint8_t, kManagementDataSize> ManagementData{};
    std::vector<uint8_t> TrackTable = std::vector<uint8_t>(kTrackTableSize);
    std::array<uint8_t, kSessionTableSize> SessionTable{};
    std::array<uint8_t, kDescriptorSize> PrimaryDescriptor{}, SupplementaryDescriptor{};
    std::array<uint32_t, kOutcomeWords> Outcomes{};
    uint8_t IsoLevel1 = 0, IsoCompliant = 0;
    std::string DiscId;
    std::array<float, kDvdErrorRateItems> ErrorRateResults{};
    std::array<std::vector<float>, kSeriesCount> Points;
    std::array<float, kAnalogItems> AnalogResults{};
    std::string DiscSignature;
    uint32_t TestStartSector = 0, RunKinds = 0, ModuleData = 0, SafeDiscFound = 0;
    // Absent from the older files that lack them.
    std::optional<std::array<std::string, kUserValues>> UserValues;
    std::vector<YrnRunEntry> RunTable;
    std::optional<float> ModuleVersion;
};

// Equal field by field, floats by their bits.
bool operator==(const YrnFile& a, const YrnFile& b);

} // namespace rvk::files
