#pragma once
// The fourteen text fields of the test views' form, shared by every test view, and how they
// are filled from the document's disc description.
#include <cstdint>
#include <optional>
#include <string>

namespace rvk::views {

struct MainViewForm {
    std::string DiscType;     // "Disc Type:"
    std::string Sessions;     // "Sessions:"
    std::string Tracks;       // "Tracks:"
    std::string Format;       // "Format:"
    std::string DiscId;       // "Disc ID:"
    std::string BlockSize;    // "Block Size:"
    std::string UpcEan;       // "UPC/EAN:"
    std::string MediaId;      // "MID Code"
    std::string RecordMode;   // "Record Mode:"
    std::string VerifyErrors; // "Verify Errors:"
    std::string PostGap;      // "PostGap:"
    std::string Skew;         // "Skew:"
    std::string StartAt;      // "Start At:"
    std::string StopAt;       // "Stop At:"

    bool operator==(const MainViewForm&) const = default;
};

// The document's values the form shows.
struct DiscInfoFacts {
    bool DiscPresent = false;
    uint8_t DiscType = 0;
    uint8_t CapacityMinutes = 0;
    uint8_t DiscKind = 0;
    uint8_t DataMode = 0;
    uint8_t FileSystem = 0;
    bool SafeDisc = false;
    uint8_t RecordMode = 0;
    int TrackCount = 0;
    int Sessions = 0;
    uint16_t BlockSize = 0;
    std::string UpcEan;
    std::string DiscId;
    // A chosen calibration disc's name is written into "Disc ID:" at Start, not from DiscId.
    int CalibrationDisc = 0;
    std::string MediaId;
    int32_t SkewSectors = 0;
    bool SkewMeasured = false;
    int32_t PostgapSectors = 0;
    bool PostgapMeasured = false;
    int32_t VerifyByteErrors = 0;
    uint8_t VerifyStatus = 0;
    // 1: CD.
    uint8_t MediaMode = 0;
    // The current main test view's display flag of the range fields.
    uint8_t MsfDisplay = 0;
    uint32_t StartAt = 0;
    uint32_t StopAt = 0;
};

// Fills the form from the facts. Disc Type and Record Mode values without a text, and the
// Disc ID of a chosen calibration disc, keep the form's text. Returns whether the MSF radio
// is to be checked; none without a disc (the radios stay as they are).
std::optional<bool> UpdateDiscInfo(const DiscInfoFacts& facts, MainViewForm& form);

// The analog view's fill: as UpdateDiscInfo, but "MID Code" is never written, and without a
// disc "MID Code" and "Verify Errors:" keep their text.
std::optional<bool> UpdateAnalogDiscInfo(const DiscInfoFacts& facts, MainViewForm& form);

// The "Format:" text of a disc kind, its data mode and file system.
std::string FormatText(uint8_t discKind, uint8_t dataMode, uint8_t fileSystem, bool safeDisc);
// The "Disc Type:" text; none for a type without one.
std::optional<std::string> DiscTypeText(uint8_t discType, int capacityMinutes);
// The "Record Mode:" text; none for a mode without one.
std::optional<std::string> RecordModeText(uint8_t recordMode);
// The "Verify Errors:" text.
std::string VerifyErrorsText(uint8_t verifyStatus, int32_t byteErrors);

} // namespace rvk::views
