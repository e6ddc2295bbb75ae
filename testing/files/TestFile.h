#pragma once
// What a CD test file holds, section by section: the value that the reader makes of a file's
// bytes and the writer makes bytes of. The disc records stay the bytes they are in the file;
// texts are UTF-8.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rvk::files {

inline constexpr size_t kHeaderSize = 256;
inline constexpr size_t kDiscInfoSize = 128;
inline constexpr size_t kTrackEntrySize = 40;
inline constexpr size_t kTableSessions = 99;
inline constexpr size_t kEntriesPerSession = 101;
inline constexpr size_t kTrackTableSize = kTableSessions * kEntriesPerSession * kTrackEntrySize;
inline constexpr size_t kSessionEntrySize = 16;
inline constexpr size_t kSessionTableSize = kTableSessions * kSessionEntrySize;
inline constexpr size_t kDescriptorSize = 2048;
inline constexpr size_t kOutcomeWords = 7;
inline constexpr size_t kErrorRateItems = 24;
inline constexpr size_t kAnalogItems = 21;
inline constexpr size_t kUserValues = 10;
// The most points a series holds, and the longest analyzer id of the header.
inline constexpr uint32_t kMaxPoints = 5940;
inline constexpr size_t kMaxAnalyzerId = 245;

// The series in channel order: the seven error rates, then REF, I11, I3, BETA, FE, TE,
// JITTER. The current version stores the error rates and REF to BETA.
inline constexpr size_t kSeriesCount = 14;
inline constexpr size_t kErrorSeries = 7;
enum Series : size_t { kBler = 0, kRef = 7, kI11, kI3, kBeta, kFe, kTe, kJitter };

struct TestFile {
    std::string AnalyzerId;
    std::array<uint8_t, kDiscInfoSize> DiscInfo{};
    std::vector<uint8_t> TrackTable = std::vector<uint8_t>(kTrackTableSize);
    std::array<uint8_t, kSessionTableSize> SessionTable{};
    std::array<uint8_t, kDescriptorSize> PrimaryDescriptor{}, SupplementaryDescriptor{};
    std::array<uint32_t, kOutcomeWords> Outcomes{};
    uint8_t IsoLevel1 = 0, IsoCompliant = 0;
    std::string DiscId;
    std::array<float, kErrorRateItems> ErrorRateResults{};
    std::array<std::vector<float>, kSeriesCount> Points;
    std::array<float, kAnalogItems> AnalogResults{};
    uint32_t TestsRun = 0, ModuleData = 0;
    std::string DiscSignature;
    uint32_t TestStartSector = 0, SafeDiscFound = 0;
    // Absent from the older files that lack them.
    std::optional<std::array<std::string, kUserValues>> UserValues;
    std::optional<float> ModuleVersion;
};

// Equal field by field, floats by their bits.
bool operator==(const TestFile& a, const TestFile& b);

} // namespace rvk::files
