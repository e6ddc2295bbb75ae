#pragma once
// The CUE sheet beside a CD image, so that tools that read CUE/BIN images take ours: one
// BINARY file, each track with its mode and INDEX 01 at its block in the image.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rvk::image {

struct CueTrack {
    int number = 1;
    enum Mode { Audio, Mode1, Mode2 } mode = Audio;
    uint64_t imageBlock = 0;
};

// The sheet's text for the image file's name (without folders); none for a name a CUE sheet
// cannot quote (one holding '"' or a line break).
std::optional<std::string> CueSheetText(const std::string& imageName,
                                        const std::vector<CueTrack>& tracks);
// "<name>.cue" beside "<name>.<ext>": the image's path with its extension replaced.
std::string CuePathOf(const std::string& imagePath);
// The data mode a raw sector's header gives (its mode byte); Mode1 for a sector without one.
CueTrack::Mode DataModeOf(const uint8_t* rawSector);

} // namespace rvk::image
