#pragma once
// The DVD replies the table of contents is built from: the disc information (READ DISC
// INFORMATION), the physical format's layer descriptor (READ DVD STRUCTURE format 0), the
// track information (READ TRACK INFORMATION), the current profile (GET CONFIGURATION) and
// the media id of a recordable disc (formats 0x0E and 0x11).
#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace rvk::disc {

struct DvdDiscInformation {
    uint8_t FirstTrack = 0, LastTrack = 0, Sessions = 0;
    bool LastSessionComplete = false;
    uint8_t TrackCount = 0; // one less when the last session is open
};
DvdDiscInformation DecodeDvdDiscInformation(Bytes info);

// The layer descriptor after the structure's 4-byte header.
struct DvdLayer {
    uint8_t BookType = 0;
    bool TwoLayers = false;
    bool OppositePaths = false;
    uint32_t StartPsn = 0, EndPsn = 0, Layer0EndPsn = 0; // physical sector numbers
};
DvdLayer DecodeDvdLayer(Bytes physicalFormat);

// Addresses of the data area (physical sector 0x30000 is address 0).
struct DvdDataArea {
    uint32_t Start = 0, End = 0, Layer0End = 0;
};
// Layer 1's own descriptor counts for two layers on parallel paths (none: it could not be
// read); on opposite paths layer 1 runs back from the complement of layer 0's end.
DvdDataArea DvdDataAreaOf(const DvdLayer& layer0, const std::optional<DvdLayer>& layer1);

struct DvdTrack {
    uint32_t Start = 0, Size = 0;
};
DvdTrack DecodeDvdTrackInformation(Bytes info);

// The current profile of the configuration header.
uint8_t DvdCurrentProfile(Bytes configuration);

// The structure format that holds the media id of a disc of the profile: the pre-recorded
// information (0x0E) of the DVD-R kinds, else the ADIP information (0x11).
uint8_t DvdMediaIdFormat(uint8_t profile);
// The media id as it is shown: from the pre-recorded information 12 characters, from the ADIP
// the maker, the media type and the revision ("%.3u"); each up to its first zero byte.
std::string DecodeDvdMediaId(Bytes structure, uint8_t format);

} // namespace rvk::disc
