/*
 * Compares the address in a sector's header with the position the drive reports right after
 * reading that sector, at an inner and an outer address, and judges and words the two differences.
 */
#include "SubcodeSkew.h"

#include <cstdio>
#include <cstdlib>

#include "Bcd.h"

namespace rvk::tools {

namespace {
constexpr int kPassLimit = 8;

int64_t Be32(const uint8_t* p) {
    // The cast through int32_t keeps the sign of an address below zero: FF FF FF FF gives -1, not
    // 4294967295.
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
} // namespace

int SkewOf(const uint8_t* rawSector, const uint8_t* position, uint32_t track1Start) {
    using rvk::disc::BcdToBin;
    const int64_t header = int64_t(BcdToBin(rawSector[12])) * 4500 +
                           int64_t(BcdToBin(rawSector[13])) * 75 + BcdToBin(rawSector[14]);
    // With a header of 00:02:16, H is 2 * 75 + 16 = 166; a position of 17 and a track1Start of 150
    // then give 17 + 150 - 166 - 1 = 0.
    return int(Be32(position + 8) + int64_t(track1Start) - header - 1);
}

int SkewResult::Larger() const {
    return std::abs(inner) > std::abs(outer) ? inner : outer;
}

bool SkewResult::Pass() const {
    // The limit itself fails: 7 and -7 pass, 8 and -8 do not.
    return std::abs(inner) < kPassLimit && std::abs(outer) < kPassLimit;
}

std::optional<SkewResult> MeasureSkews(const RawSectorRead& read, const PositionRead& position,
                                       int64_t innerLba, int64_t outerLba, uint32_t track1Start) {
    // The sector must be read first, because position() reports on the last read. The sector's
    // bytes are used after position() has run, so that call must not overwrite them.
    auto at = [&](int64_t lba) -> std::optional<int> {
        const uint8_t* sector = read(lba);
        if (!sector) return std::nullopt;
        const uint8_t* q = position();
        if (!q) return std::nullopt;
        return SkewOf(sector, q, track1Start);
    };
    SkewResult result;
    const auto inner = at(innerLba);
    if (!inner) return std::nullopt;
    const auto outer = at(outerLba);
    if (!outer) return std::nullopt;
    result.inner = *inner;
    result.outer = *outer;
    return result;
}

std::string SkewText(const SkewResult& skew) {
    char text[96];
    std::snprintf(text, sizeof text, "Inner Skew = %d Sectors\r\nOuter Skew = %d Sectors\r\n\n",
                  skew.inner, skew.outer);
    return std::string(text) + (skew.Pass() ? "**** PASS ****" : "**** FAIL ****");
}

} // namespace rvk::tools
