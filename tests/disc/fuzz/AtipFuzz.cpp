// Input: the classification's facts (disc-type byte, kind, data tracks, tracks, first track's
// control), then the ATIP reply.
#include "Atip.h"
#include "DiscClassification.h"
#include "DiscCodes.h"
#include "FuzzInput.h"

#include <cstring>

using namespace rvk::disc;
using fuzzinput::Check;

// Decodes an ATIP from whatever follows five fact bytes, looks up its maker, then classifies the
// disc from both. Facts missing from a short input read as zero, so even an empty input runs every
// step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    DiscFacts facts;
    facts.DiscType = in.Byte();
    facts.DiscKind = in.Byte();
    facts.DataTracks = in.Byte();
    facts.TrackCount = in.Byte();
    facts.FirstTrackControl = in.Byte();
    const Atip atip = DecodeAtip(in.Rest());
    if (const char* maker = FindAtipManufacturer(atip))
        Check(std::strlen(maker) > 0 && std::strlen(maker) <= 47);
    const DiscClass c = ClassifyDisc(facts, atip);
    Check(!atip.Present || c.DiscType == kDiscTypeCdR || c.DiscType == kDiscTypeCdRw ||
          c.DiscType == kDiscTypeCdI);
    // A capacity must be there exactly when an ATIP is present and the disc is not CD-I.
    Check(c.CapacityMinutes.has_value() == (atip.Present && c.DiscType != kDiscTypeCdI));
    return 0;
}
