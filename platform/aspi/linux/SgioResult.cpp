#include "SgioResult.h"

#include "aspi/Aspi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rvk::aspi::sgio {

uint8_t HostStatusToHaStat(uint16_t hostStatus) {
    switch (hostStatus) {
    case kDidOk:
        return HASTAT_OK;
    // The drive is not there (unplugged, or the transport gave up on it).
    case kDidNoConnect:
    case kDidBadTarget:
    case kDidTransportDisrupted:
    case kDidTransportFailfast:
        return HASTAT_SEL_TO;
    case kDidBusBusy:
        return HASTAT_BUS_FREE;
    // The mid-layer aborts a command when its time-out runs out.
    case kDidTimeOut:
    case kDidAbort:
        return HASTAT_COMMAND_TIMEOUT;
    case kDidParity:
        return HASTAT_PARITY_ERROR;
    case kDidReset:
        return HASTAT_BUS_RESET;
    // Any other host failure is a transfer that went wrong on the way: a bus error the
    // program retries briefly, never a success.
    default:
        return HASTAT_PHASE_ERR;
    }
}

AspiCompletion MapSgioResult(const SgioOutcome& o, uint32_t bufLen, uint8_t senseLen) {
    AspiCompletion c;
    if (o.error != 0) {
        // The device could not be opened or refused the pass-through: nobody answered.
        c.status = SS_ERR;
        c.haStat = HASTAT_SEL_TO;
        return c;
    }

    c.haStat = HostStatusToHaStat(o.hostStatus);
    if (c.haStat == HASTAT_OK) {
        unsigned driver = o.driverStatus & 0x07; // DRIVER_SENSE only says sense is there
        if (driver == kDriverTimeout)
            c.haStat = HASTAT_COMMAND_TIMEOUT;
        else if (driver != 0)
            c.haStat = HASTAT_PHASE_ERR;
    }

    c.targStat = o.status & 0xFE;
    if (c.targStat == 0 && o.maskedStatus != 0) c.targStat = uint8_t((o.maskedStatus << 1) & 0xFE);

    // Bytes moved; a negative residual means the device sent more than was asked for.
    int64_t moved = int64_t(o.dxferLen) - int64_t(o.resid);
    if (moved < 0) moved = 0;
    bool overrun = moved > int64_t(bufLen);
    c.dataBytes = uint32_t(std::min<int64_t>({moved, int64_t(bufLen), int64_t(o.dxferLen)}));
    if (overrun && c.haStat == HASTAT_OK) c.haStat = HASTAT_DO_DU;

    c.senseBytes = std::min<uint8_t>({o.senseWritten, senseLen, uint8_t(SENSE_LEN)});
    c.status = (c.haStat == HASTAT_OK && c.targStat == STATUS_GOOD) ? SS_COMP : SS_ERR;
    return c;
}

std::string DescribeOutcome(const SgioOutcome& o) {
    char text[160];
    if (o.error != 0) {
        const char* name = strerrorname_np(o.error);
        const char* description = strerrordesc_np(o.error);
        std::snprintf(text, sizeof text, "%s failed: %s (%s)", o.openFailed ? "open" : "SG_IO",
                      name ? name : std::to_string(o.error).c_str(),
                      description ? description : "unknown error");
    } else {
        std::snprintf(text, sizeof text,
                      "status %02X host %04X driver %04X resid %d of %u sense %u", o.status,
                      o.hostStatus, o.driverStatus, o.resid, o.dxferLen, o.senseWritten);
    }
    return text;
}

} // namespace rvk::aspi::sgio
