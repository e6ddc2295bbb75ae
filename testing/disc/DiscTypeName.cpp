/*
 * Turns a disc-type byte into text, trying the CD types 1 to 6 first and handing other values to
 * the DVD profile lookup, so one byte serves both kinds.
 */
#include "DiscTypeName.h"

#include <cstdio>

namespace rvk::disc {

std::optional<std::string> DvdProfileName(uint8_t profile) {
    switch (profile) {
    case 16:
        return "DVD-ROM";
    case 17:
        return "DVD-R";
    case 19:
    case 20:
        return "DVD-RW";
    case 21:
        return "DVD-R DL";
    case 26:
        return "DVD+RW";
    case 27:
        return "DVD+R";
    case 43:
        return "DVD+R DL";
    default:
        return std::nullopt;
    }
}

std::string PrintedDiscTypeName(uint8_t discType, int capacityMinutes) {
    switch (discType) {
    case 1:
        return "CD-DA";
    case 2:
        return "CD-ROM";
    case 3:
        return "CD-ROM XA";
    case 4:
        return "CD-I";
    case 5:
    case 6: {
        char text[32];
        std::snprintf(text, sizeof text, discType == 5 ? "CD-R %d" : "CD-RW %d", capacityMinutes);
        return text;
    }
    default:
        // A byte that neither switch names, such as 64, ends here as an empty string.
        return DvdProfileName(discType).value_or(std::string());
    }
}

} // namespace rvk::disc
