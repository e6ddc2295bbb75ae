#pragma once
// The ATIP of a recordable CD (READ TOC format 4: a 4-byte header, then the ATIP bytes) and
// the maker its lead-in start names.
#include <cstdint>

#include "ByteSpan.h"

namespace rvk::disc {

struct Atip {
    bool Present = false;          // the reply's data length is that of a whole ATIP (26)
    bool Rewritable = false;       // the disc-type bit: a CD-RW
    uint8_t LastLeadOutMinute = 0; // the last possible lead-out start: the disc's capacity
    uint8_t LeadInMinute = 0, LeadInSecond = 0, LeadInFrame = 0;
};

Atip DecodeAtip(Bytes reply);

// The maker of a disc whose lead-in starts at the time (the frame rounded down to tens), by
// the first row of the makers' table that matches; null when no row does.
const char* FindAtipManufacturer(const Atip& atip);

} // namespace rvk::disc
