// Input: one byte for the reading (0 Mode 1, 1 Mode 2, 2 DVD), then an image of 2048-byte
// sectors. The check runs at both levels; each run must end within its bound of reads, however
// the image's tables and directories lie.
#include "IsoFormatCheck.h"
#include "IsoImageReader.h"

#include <cstdlib>

using namespace rvk::tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t how = data[0] % 3;
    const IsoImageMode mode = how == 1   ? IsoImageMode::Mode2
                              : how == 2 ? IsoImageMode::Dvd
                                         : IsoImageMode::Mode1;
    IsoImageReader image(mode);
    image.Assign(std::vector<uint8_t>(data + 1, data + size));
    const uint64_t bound = 2 * (150000 + 64 * uint64_t(image.SectorCount()));
    for (const bool level1 : {true, false}) {
        uint64_t reads = 0;
        IsoSectorReader reader = [&](uint32_t sector) {
            if (++reads > bound) std::abort();
            return image.Read(sector);
        };
        IsoFormatCheck check(image.Input(level1), reader, [] { return true; });
        const IsoCheckResult result = check.CheckFormat();
        for (const IsoRecord& r : result.Records)
            if (r.BytePosition >= 2352) std::abort();
        // The lines are made when read: made here, so that their making is fuzzed too.
        for (const std::string& line : result.Lines)
            if (line.empty()) std::abort();
    }
    return 0;
}
