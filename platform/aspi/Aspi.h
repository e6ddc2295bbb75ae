#pragma once
// The ASPI manager's interface as this program and its managers speak it: request blocks,
// status values, flags and the entry points. Written for this system; both the Linux manager
// (SG_IO) and the emulator's manager implement it, and the program loads either by name.
#include <cstdint>

#include "sync/Event.h"

extern "C" {

// Command codes.
enum : uint8_t {
    SC_HA_INQUIRY = 0x00,
    SC_GET_DEV_TYPE = 0x01,
    SC_EXEC_SCSI_CMD = 0x02,
    SC_ABORT_SRB = 0x03,
    SC_RESET_DEV = 0x04,
};

// Request status (SRB_Status) and the status byte of GetASPI32SupportInfo.
enum : uint8_t {
    SS_PENDING = 0x00,
    SS_COMP = 0x01,
    SS_ABORTED = 0x02,
    SS_ABORT_FAIL = 0x03,
    SS_ERR = 0x04,
    SS_INVALID_CMD = 0x80,
    SS_INVALID_HA = 0x81,
    SS_NO_DEVICE = 0x82,
    SS_INVALID_SRB = 0xE0,
    SS_FAILED_INIT = 0xE4,
    SS_ASPI_IS_BUSY = 0xE5,
    SS_BUFFER_TO_BIG = 0xE6,
    SS_NO_ADAPTERS = 0xE8,
};

// Host adapter status (SRB_HaStat).
enum : uint8_t {
    HASTAT_OK = 0x00,
    HASTAT_TIMEOUT = 0x09,
    HASTAT_COMMAND_TIMEOUT = 0x0B,
    HASTAT_MESSAGE_REJECT = 0x0D,
    HASTAT_BUS_RESET = 0x0E,
    HASTAT_PARITY_ERROR = 0x0F,
    HASTAT_REQUEST_SENSE_FAILED = 0x10,
    HASTAT_SEL_TO = 0x11,
    HASTAT_DO_DU = 0x12,
    HASTAT_BUS_FREE = 0x13,
    HASTAT_PHASE_ERR = 0x14,
};

// Target status (SRB_TargStat).
enum : uint8_t {
    STATUS_GOOD = 0x00,
    STATUS_CHKCOND = 0x02,
    STATUS_BUSY = 0x08,
    STATUS_RESCONF = 0x18,
    STATUS_QUEUE_FULL = 0x28,
};

// Request flags (SRB_Flags).
enum : uint8_t {
    SRB_DIR_IN = 0x08,
    SRB_DIR_OUT = 0x10,
    SRB_EVENT_NOTIFY = 0x40,
};

enum : uint8_t { SENSE_LEN = 16, CDB_MAX_LEN = 16 };

// Every block starts with this head, so one storage serves them all.
struct SRB_Header {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
};

// Host adapter inquiry (command 0).
struct SRB_HAInquiry {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint8_t HA_Count;      // adapters in the system
    uint8_t HA_SCSI_ID;    // the adapter's own SCSI id
    uint8_t HA_MaxTargets; // 0 means 8
    uint8_t HA_Reserved;
    uint32_t HA_MaxTransfer;
    char HA_ManagerId[16];
    char HA_Identifier[16];
};

// Get device type (command 1). Target and LUN sit where the execute block has them.
struct SRB_GDEVBlock {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint8_t SRB_DeviceType;
    uint8_t SRB_Reserved;
};

// Execute SCSI command (command 2).
struct SRB_ExecSCSICmd {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint16_t SRB_TimeoutSec; // the caller's time-out (AspiTimeoutField); 0: not given
    uint32_t SRB_BufLen;
    uint8_t* SRB_BufPointer;
    uint8_t SRB_SenseLen;
    uint8_t SRB_CDBLen;
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    rvk::sync::EventHandle SRB_PostProc; // completion event, signalled when the request ends
    uint8_t CDBByte[CDB_MAX_LEN];
    uint8_t SenseArea[SENSE_LEN];
};

// Abort request (command 3).
struct SRB_Abort {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    void* SRB_ToAbort;
};

// Transfer buffer request of GetASPI32Buffer and FreeASPI32Buffer.
struct ASPI32BUFF {
    uint8_t* AB_BufPointer;
    uint32_t AB_BufLen;
    uint32_t AB_ZeroFill;
    uint32_t AB_Reserved;
};

// SRB_TimeoutSec of a request the caller waits timeoutMs for: whole seconds, rounded up, at
// least 1; kAspiNoTimeout for a wait without end (0xFFFFFFFF) and for one beyond its range. The
// manager gives the drive's own time-out that long and a margin, so that a drive that never
// answers frees its line soon after the caller has given up, and a long command is never cut
// short by it.
enum : uint16_t { kAspiNoTimeout = 0xFFFF };
inline uint16_t AspiTimeoutField(uint32_t timeoutMs) {
    uint64_t seconds = (uint64_t(timeoutMs) + 999) / 1000;
    if (timeoutMs == 0xFFFFFFFFu || seconds >= kAspiNoTimeout) return kAspiNoTimeout;
    return uint16_t(seconds ? seconds : 1);
}

// GetScsiAddressByDriveLetter's answer: status in bits 0-7 (SS_COMP when the letter is an
// optical drive of this manager), host adapter in bits 8-15, target in bits 16-31.
inline uint32_t AspiDriveAddress(uint8_t status, uint8_t ha, uint16_t target) {
    return uint32_t(status) | (uint32_t(ha) << 8) | (uint32_t(target) << 16);
}

typedef uint32_t (*PFN_GetASPI32SupportInfo)(void);
typedef uint32_t (*PFN_SendASPI32Command)(void* srb);
typedef int (*PFN_GetASPI32Buffer)(ASPI32BUFF* buffer);
typedef int (*PFN_FreeASPI32Buffer)(ASPI32BUFF* buffer);
typedef intptr_t (*PFN_GetDriveHandleByDriveLetter)(char letter);
typedef intptr_t (*PFN_GetDriveHandleBySCSIAddr)(uint8_t ha, uint8_t target, uint8_t lun);
typedef uint32_t (*PFN_GetScsiAddressByDriveLetter)(char letter);
// Beyond the seven: the optical drive letters in the manager's order, NUL-terminated in out;
// returns how many. The platform's drive-letter list comes from here, so letters and
// addresses always agree.
typedef int (*PFN_GetCdromDriveLetters)(char* out, int size);

} // extern "C"
