#pragma once
// The five fields the DVD test views' form shows beyond the fourteen every test view has, and
// how both are filled from a DVD document's disc description.
#include <cstdint>
#include <optional>
#include <string>

#include "MainViewForm.h"

namespace rvk::views {

struct DvdViewForm {
    std::string Layers;      // "Layers:"
    std::string TrackPath;   // "Track Path:"
    std::string CopyProtect; // "Copy Protect:"
    std::string Region;      // "Region:"
    std::string DiscIdText;  // "Disc ID:", which nothing fills

    bool operator==(const DvdViewForm&) const = default;
};

struct DvdDiscFacts {
    DiscInfoFacts Disc;
    // Byte 2 of the layer descriptor: the number of layers less one (bits 5-6) and the
    // opposite track path (bit 4).
    uint8_t LayerByte = 0;
    uint8_t CopyProtectionType = 0;
    // A region's bit clear: the disc plays there.
    uint8_t RegionByte = 0xFF;
    bool SafeDisc = false;
};

// What the filled form asks of the boxes: Start and Stop, Sum1 and Sum8, and "F/T" (none:
// left as it is).
struct DvdBoxStates {
    bool StartStopEnabled = false;
    std::optional<bool> SumEnabled;
    std::optional<bool> BlankTestEnabled;

    bool operator==(const DvdBoxStates&) const = default;
};

// The DVD main view's fill. The analog view's differs: no "MID Code", and without a disc
// "MID Code", "Layers:" and "Verify Errors:" keep their text; "F/T" is left as it is.
DvdBoxStates UpdateDvdDiscInfo(const DvdDiscFacts& facts, bool analogView, MainViewForm& form,
                               DvdViewForm& dvd);

std::string DvdDiscTypeText(uint8_t discType);
std::string DvdFormatText(uint8_t fileSystem, bool safeDisc);
// The regions whose bit is clear, as their digits.
std::string RegionText(uint8_t regionByte);
// None for a copy-protection type without a text.
std::optional<std::string> CopyProtectText(uint8_t type);

} // namespace rvk::views
