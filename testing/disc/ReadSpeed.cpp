/*
 * Limits the chosen speed index by what the disc is: a CD by its kind and data mode, a DVD by its
 * book type, layers and profile. The result is the chosen index or a lower one.
 */
#include "ReadSpeed.h"

#include "DiscCodes.h"
#include "DvdStructures.h"

namespace rvk::disc {

namespace {

// Current profiles: DVD+RW, DVD+R and DVD+R DL.
constexpr uint8_t kProfilePlusRw = 26, kProfilePlusR = 27, kProfilePlusRDl = 43;

uint32_t CdSpeed(const ReadSpeedFacts& f) {
    // At index 6, a data disc of mode 0x20 is read at 4, while one of mode 0x10 keeps 6.
    const uint8_t kind = f.DiscKind;
    // The top speeds only for audio, CD Enhanced, Mixed Mode and Mode 1 data.
    if (f.SpeedIndex >= 5 && kind != kDiscKindAudio && kind != kDiscKindCdEnhanced &&
        kind != kDiscKindMixedMode && !(f.DataMode & 0x10))
        return 4;
    return f.SpeedIndex;
}

uint32_t DvdSpeed(const ReadSpeedFacts& f) {
    const DvdLayer layer = DecodeDvdLayer(f.PhysicalFormat);
    const uint8_t book = layer.BookType, t = f.DiscType;
    uint32_t speed = f.SpeedIndex;
    // This stricter limit comes first; once the speed is 2, the test for 4 and above no longer
    // applies.
    if (speed > 2 && (t == kProfilePlusRDl || (book == 2 && layer.TwoLayers))) speed = 2;
    if (speed >= 4) {
        const bool slowBook = book == 2 || book == 3 || book == 9 || book == 10 || book == 13 ||
                              book == 14 || (book == 0 && layer.TwoLayers);
        if (slowBook || t == kProfilePlusRw || t == kProfilePlusR || t == kProfilePlusRDl)
            speed = 3;
    }
    return speed;
}

} // namespace

uint32_t ChooseReadSpeed(const ReadSpeedFacts& facts) {
    return facts.Dvd ? DvdSpeed(facts) : CdSpeed(facts);
}

} // namespace rvk::disc
