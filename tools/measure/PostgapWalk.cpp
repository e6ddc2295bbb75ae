/*
 * Counts the empty sectors in front of the lead-out through a caller's raw sector reader and words
 * the result; run-out blocks and sectors skipped after a failed read are stepped over without
 * being counted.
 */
#include "PostgapWalk.h"

#include <cstdio>

namespace rvk::tools {

namespace {
constexpr int kModeByte = 15;
constexpr int kUserDataEnd = 2063; // the last byte of a Mode 1 sector's user data
constexpr int kPassSectors = 150;
} // namespace

bool IsRunOutBlock(const uint8_t* sector) {
    return (sector[kModeByte] & 0xC0) == 0xC0;
}

bool HoldsUserData(const uint8_t* sector) {
    // Bytes 16 to 23 of a Mode 2 sector are its subheader, which may be non-zero although the
    // sector is empty.
    const int from = (sector[kModeByte] & 3) == 2 ? 24 : 16;
    for (int i = from; i <= kUserDataEnd; ++i)
        if (sector[i]) return true;
    return false;
}

PostgapResult WalkPostgap(const RawSectorRead& read, int64_t leadOut, int64_t lastTrackStart) {
    PostgapResult result;
    int64_t position = leadOut;
    int n = 1, runOut = 0, failures = 0;
    while (position - n >= lastTrackStart) {
        const uint8_t* sector = read(position - n);
        if (!sector) {
            if (++failures >= kPostgapMaxFailures) {
                result.readError = true;
                return result;
            }
            // n stays as it is, so neither of the two skipped sectors enters the count.
            position -= 2;
            continue;
        }
        failures = 0;
        if (IsRunOutBlock(sector)) {
            ++runOut, ++n;
            continue;
        }
        if (HoldsUserData(sector)) break;
        ++n;
    }
    // n stands one past the sectors stepped over. With 2 run-out blocks, 150 empty sectors and
    // then data, n ends at 153, and 153 - 1 - 2 = 150.
    result.sectors = n - 1 - runOut;
    return result;
}

std::string PostgapText(int sectors) {
    char text[64];
    std::snprintf(text, sizeof text, "Postgap = %d Sectors\r\n\n", sectors);
    return std::string(text) + (sectors >= kPassSectors ? "    *** Pass ***" : "    *** Fail ***");
}

} // namespace rvk::tools
