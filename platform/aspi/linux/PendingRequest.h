#pragma once
// An execute-command request between its submission and its end. It carries copies of
// everything it needs from the caller's block, so that the block is only written to (never
// read) once it has been submitted.
#include "ScsiLink.h"
#include "aspi/Aspi.h"

#include <atomic>

namespace rvk::aspi::sgio {

struct PendingRequest {
    SRB_ExecSCSICmd* srb = nullptr;
    uint8_t* callerBuffer = nullptr;
    uint32_t bufLen = 0;
    uint8_t senseLen = 0;
    bool notify = false;
    rvk::sync::EventHandle event = rvk::sync::kNoEvent;
    ScsiCommand command;
    // Set under the manager's lock when the request is aborted; the result is then dropped.
    std::atomic<bool> abandoned{false};
};

} // namespace rvk::aspi::sgio
