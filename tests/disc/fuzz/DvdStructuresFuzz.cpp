// Input: the media-id format choice, the disc information (34 bytes), layer 0's and layer 1's
// physical format (20 bytes each), the track information (36 bytes), the configuration
// header (8 bytes), then the media-id structure.
#include "DiscCodes.h"
#include "DvdStructures.h"
#include "FuzzInput.h"

using namespace rvk::disc;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    const uint8_t profile = in.Byte();
    const DvdDiscInformation info = DecodeDvdDiscInformation(in.Take(34));
    Check(info.FirstTrack >= 1 && info.FirstTrack <= info.LastTrack && info.LastTrack <= kMaxTrack);
    Check(info.Sessions >= 1 && info.Sessions <= kMaxSession);
    Check(info.TrackCount <= kMaxTrack);
    const DvdLayer layer0 = DecodeDvdLayer(in.Take(20));
    const Bytes second = in.Take(20);
    const std::optional<DvdLayer> layer1 =
        second.empty() ? std::nullopt : std::optional(DecodeDvdLayer(second));
    const DvdDataArea area = DvdDataAreaOf(layer0, layer1);
    Check(area.Start < 0x1000000 && area.Layer0End <= 0x1000000);
    DecodeDvdTrackInformation(in.Take(36));
    DvdCurrentProfile(in.Take(8));
    const uint8_t format = DvdMediaIdFormat(profile);
    Check(format == 0x0E || format == 0x11);
    const std::string id = DecodeDvdMediaId(in.Rest(), format);
    Check(id.size() <= 16 && id.find('\0') == std::string::npos);
    return 0;
}
