#pragma once
// The checks of a test range before a test starts, and the stop sector of an error-rate or
// analog test.
#include <cstdint>
#include <optional>

namespace rvk::views {

inline constexpr const char* kRangeTooShort = "Test must be at least 150 sectors";
inline constexpr const char* kStartTooEarly = "Start must be at least\r\n150 sectors (00:02:02)";
inline constexpr const char* kStartNotBeforeStop = "Start must be less than Stop";

// The refusal of the range, the first that applies: shorter than 150 sectors, a start before
// sector 150, a start after the stop; none when it may be tested.
const char* RangeRefusal(uint32_t start, uint32_t stop);

// The stop of the tested sectors: 150 before the stop unless the postgap is tested, and 4 more
// before it on a Track-at-Once disc. None when that leaves nothing after the start, which the
// unsigned length would otherwise turn into a test of about four billion sectors.
std::optional<uint32_t> TrimmedStop(uint32_t start, uint32_t stop, bool postGapTest,
                                    uint8_t recordMode);

} // namespace rvk::views
