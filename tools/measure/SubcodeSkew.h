#pragma once
// Subcode skew: how far the address the drive's sub-channel reports stands from the address in
// the sector header, near the start and near the end of the disc. Plain C++ over a reader.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "PostgapWalk.h"

namespace rvk::tools {

// The current-position sub-channel data (16 bytes) after the last read, or null on failure.
using PositionRead = std::function<const uint8_t*()>;

// Q + track1Start − H − 1: Q the position's absolute block address (bytes 8-11, big-endian), H
// the header's BCD minute, second and frame of the raw sector.
int SkewOf(const uint8_t* rawSector, const uint8_t* position, uint32_t track1Start);

struct SkewResult {
    int inner = 0;
    int outer = 0;
    // The skew of larger magnitude; the outer one on a tie.
    int Larger() const;
    bool Pass() const;
};

// Reads the sector at each address and then the position; none when a read failed.
std::optional<SkewResult> MeasureSkews(const RawSectorRead& read, const PositionRead& position,
                                       int64_t innerLba, int64_t outerLba, uint32_t track1Start);

// "Inner Skew = ... Outer Skew = ..." with PASS when both are below 8 sectors.
std::string SkewText(const SkewResult& skew);

} // namespace rvk::tools
