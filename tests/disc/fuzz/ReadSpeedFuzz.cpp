// Input: the DVD flag, speed index, kind, data mode and disc type, then the physical format.
#include "FuzzInput.h"
#include "ReadSpeed.h"

using namespace rvk::disc;
using fuzzinput::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Cursor in(data, size);
    ReadSpeedFacts f;
    f.Dvd = in.Byte() & 1;
    f.SpeedIndex = in.Byte();
    f.DiscKind = in.Byte();
    f.DataMode = in.Byte();
    f.DiscType = in.Byte();
    f.PhysicalFormat = in.Rest();
    // A disc is never read faster than chosen.
    Check(ChooseReadSpeed(f) <= f.SpeedIndex);
    return 0;
}
