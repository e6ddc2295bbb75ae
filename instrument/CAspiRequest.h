#pragma once
// One ASPI request block with its completion event, time-out and abort.
#include <cstdint>

#include "AspiStatus.h"
#include "aspi/Aspi.h"

class CAspiRequest {
public:
    CAspiRequest();

    // Zeroes the block; target and LUN are kept only for commands that address a device.
    void Init(uint8_t command, uint32_t hostAdapter, uint32_t target, uint32_t lun);
    void SetCdb(const uint8_t* cdb, uint32_t length);
    void SetBuffer(uint8_t* pointer, uint32_t length);
    void SetFlags(uint8_t flags) { m_block.exec.SRB_Flags = flags; }
    void GetSense(uint8_t* buffer, uint32_t length) const;

    // Runs the request to its end; kInfinite (-1) waits without end.
    AspiStatus Execute(uint32_t timeoutMs);
    void SendAndWait(uint32_t timeoutMs);
    AspiStatus GetResultCode() const;

    uint8_t RequestStatus() const;
    const SRB_ExecSCSICmd& Exec() const { return m_block.exec; }
    SRB_ExecSCSICmd& Exec() { return m_block.exec; }
    const SRB_HAInquiry& HostAdapterInquiry() const { return m_block.inquiry; }
    const SRB_GDEVBlock& DeviceType() const { return m_block.deviceType; }
    void* Block() { return &m_block; }
    // The last SendAndWait ran out of time waiting for the event: the request hung, or the
    // manager never signalled it.
    bool WaitExpired() const { return m_waitExpired; }

    AspiStatus m_aspiStatus;

private:
    bool m_eventSeen = false; // the last SendAndWait returned on its event
    bool m_waitExpired = false;
    // The inquiry and device-type blocks share the execute block's storage and head.
    union Block {
        SRB_Header header;
        SRB_HAInquiry inquiry;
        SRB_GDEVBlock deviceType;
        SRB_ExecSCSICmd exec;
        SRB_Abort abort;
    } m_block;
};
