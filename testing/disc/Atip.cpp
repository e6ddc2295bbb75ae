/*
 * Picks the ATIP fields out of a drive's reply and looks the lead-in start up in the makers'
 * table; bytes a short reply lacks read as zero.
 */
#include "Atip.h"

#include "DiscTables.h"

namespace rvk::disc {

Atip DecodeAtip(Bytes reply) {
    Atip atip;
    atip.Present = ByteAt(reply, 1) == 26;
    atip.Rewritable = (ByteAt(reply, 6) & 0x40) != 0;
    atip.LeadInMinute = ByteAt(reply, 8);
    atip.LeadInSecond = ByteAt(reply, 9);
    atip.LeadInFrame = ByteAt(reply, 10);
    atip.LastLeadOutMinute = ByteAt(reply, 12);
    return atip;
}

const char* FindAtipManufacturer(const Atip& atip) {
    // Integer division drops the last digit: frame 66 gives 66 / 10 * 10 = 60.
    const uint8_t f = uint8_t(atip.LeadInFrame / 10 * 10);
    for (const AtipManufacturer& row : AtipManufacturerTable)
        if (row.minute == atip.LeadInMinute && row.second == atip.LeadInSecond && row.frame == f)
            return row.name;
    return nullptr;
}

} // namespace rvk::disc
