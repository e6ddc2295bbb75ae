/*
 * Works out a disc's type and kind in two steps: ByTracks judges by sessions and the share of data
 * tracks, then a present ATIP replaces the type. ClassifyDisc starts from the given values, so
 * whatever no rule changes stays as it was.
 */
#include "DiscClassification.h"

#include "DiscCodes.h"

namespace rvk::disc {

namespace {

void ByTracks(const DiscFacts& f, DiscClass& c) {
    const uint8_t t = f.DiscType, data = f.DataTracks, n = f.TrackCount;
    const bool xa = IsXaDiscTypeByte(t);
    if (f.DiscKind == kDiscKindMultiSession) {
        if (data == 0) {
            c.DiscType = kDiscTypeCdDa;
            c.DiscKind = kDiscKindAudioSessions;
            return;
        }
        c.DiscType = xa ? kDiscTypeCdRomXa : kDiscTypeCdRom;
        if (data == n)
            c.DiscKind = kDiscKindDataSessions;
        else
            c.DiscKind = (f.FirstTrackControl & 4) ? kDiscKindMixedMode : kDiscKindCdEnhanced;
    } else if (data == 0) {
        // This test comes before data == n, so a disc with no tracks at all also counts as audio.
        c.DiscType = kDiscTypeCdDa;
        c.DiscKind = kDiscKindAudio;
    } else if (data == n) {
        // A type byte that is neither 0 nor XA matches no branch here, and the given type and kind
        // stay.
        if (t == 0) {
            c.DiscType = kDiscTypeCdRom;
            c.DiscKind = kDiscKindData;
        } else if (xa) {
            c.DiscType = kDiscTypeCdRomXa;
            c.DiscKind = kDiscKindData;
        }
    } else if (xa) {
        c.DiscType = kDiscTypeCdRomXa;
        c.DiscKind = kDiscKindData;
    } else {
        c.DiscType = kDiscTypeCdRom;
        c.DiscKind = kDiscKindMixedMode;
    }
}

} // namespace

DiscClass ClassifyDisc(const DiscFacts& facts, const Atip& atip) {
    DiscClass c;
    c.DiscType = facts.DiscType;
    c.DiscKind = facts.DiscKind;
    // Returns before the ATIP is looked at, so a recordable disc with this type byte stays CD-I
    // and gets no capacity.
    if (IsCdiDiscTypeByte(facts.DiscType)) {
        c.DiscType = kDiscTypeCdI;
        c.DiscKind = kDiscKindData;
        return c;
    }
    if (facts.DiscKind != kDiscKindBlank) ByTracks(facts, c);
    if (atip.Present) {
        c.DiscType = atip.Rewritable ? kDiscTypeCdRw : kDiscTypeCdR;
        c.CapacityMinutes = atip.LastLeadOutMinute;
        // Uses the kind left by the step above: a blank disc skips ByTracks and so is still blank
        // here.
        c.BlankFileSystem = c.DiscKind == kDiscKindBlank;
    }
    return c;
}

} // namespace rvk::disc
