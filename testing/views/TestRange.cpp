/*
 * Decides whether a sector range may be tested and shortens its stop by the sectors that are not
 * to be read.
 */
#include "TestRange.h"

#include "DiscCodes.h"

namespace rvk::views {
namespace {

constexpr uint32_t kMinSectors = 150;
constexpr uint32_t kPostgapSectors = 150;
constexpr uint32_t kTrackAtOnceRunOut = 4;

} // namespace

const char* RangeRefusal(uint32_t start, uint32_t stop) {
    // The stop >= start test keeps the unsigned difference from wrapping, and leaves a reversed
    // range to the later checks.
    if (stop >= start && stop - start < kMinSectors) return kRangeTooShort;
    if (start < kMinSectors) return kStartTooEarly;
    if (start > stop) return kStartNotBeforeStop;
    return nullptr;
}

std::optional<uint32_t> TrimmedStop(uint32_t start, uint32_t stop, bool postGapTest,
                                    uint8_t recordMode) {
    uint64_t end = stop;
    // Both steps stop at 0 instead of wrapping. Start 150 and stop 300 pass RangeRefusal, yet
    // without the postgap test the end becomes 150 and nothing is left.
    if (!postGapTest) end = end >= kPostgapSectors ? end - kPostgapSectors : 0;
    if (recordMode == kRecordTrackAtOnce)
        end = end >= kTrackAtOnceRunOut ? end - kTrackAtOnceRunOut : 0;
    if (end <= start) return std::nullopt;
    return uint32_t(end);
}

} // namespace rvk::views
