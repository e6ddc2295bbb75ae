#include "CueSheet.h"

#include <cstdio>

namespace rvk::image {

std::optional<std::string> CueSheetText(const std::string& imageName,
                                        const std::vector<CueTrack>& tracks) {
    if (imageName.empty() || imageName.find_first_of("\"\r\n") != std::string::npos)
        return std::nullopt;
    std::string text = "FILE \"" + imageName + "\" BINARY\r\n";
    for (const CueTrack& t : tracks) {
        static const char* const kModes[] = {"AUDIO", "MODE1/2352", "MODE2/2352"};
        const uint64_t b = t.imageBlock;
        char line[96];
        std::snprintf(line, sizeof line, "  TRACK %02d %s\r\n    INDEX 01 %02u:%02u:%02u\r\n",
                      t.number, kModes[t.mode], unsigned(b / 75 / 60), unsigned(b / 75 % 60),
                      unsigned(b % 75));
        text += line;
    }
    return text;
}

std::string CuePathOf(const std::string& imagePath) {
    const size_t slash = imagePath.rfind('/');
    const size_t dot = imagePath.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? imagePath.substr(0, dot) : imagePath) + ".cue";
}

CueTrack::Mode DataModeOf(const uint8_t* rawSector) {
    static const uint8_t kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (int i = 0; i < 12; ++i)
        if (rawSector[i] != kSync[i]) return CueTrack::Mode1;
    return (rawSector[15] & 3) == 2 ? CueTrack::Mode2 : CueTrack::Mode1;
}

} // namespace rvk::image
