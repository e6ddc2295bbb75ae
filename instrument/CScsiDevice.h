#pragma once
// One SCSI device record of the device list: address, inquiry data, drive letter and the
// retry time-outs that decide how long a failing request is repeated.
#include <cstdint>
#include <string>

#include "AspiStatus.h"

class CAspiRequest;

enum RetryCause {
    kRetryManagerBusy = 0,
    kRetryBusError = 1,
    kRetryUnitAttention = 2,
    kRetryTargetBusy = 3,
    kRetryNotReady = 4,
    kRetryBecomingReady = 5,
};

class CScsiDevice {
public:
    CScsiDevice();
    ~CScsiDevice() = default;

    bool SetDisplayName(const std::string& text);
    AspiStatus Inquire(uint32_t ha, uint32_t target, uint32_t lun);
    void MatchDriveLetter(uint32_t ha, uint32_t target, uint32_t lun);
    AspiStatus ExecuteWithRetry(CAspiRequest& request, uint32_t timeoutMs);

    // The application's CD-ROM drive letters that MatchDriveLetter walks; the application
    // owns them and points the records at them before it scans.
    static void SetCdromLetters(const char* letters, const int* count);

    uint32_t m_haId = 0, m_target = 0, m_lun = 0;
    uint32_t m_type = 0;
    uint8_t m_driveLetter = 0;
    std::string m_name;
    std::string m_displayName;
    std::string m_revision;
    uint32_t m_ansiVersion = 0;
    bool m_removable = false;
    bool m_wide32 = false, m_wide16 = false, m_sync = false, m_linked = false, m_cmdQueue = false,
         m_softReset = false;
    uint32_t m_retryTimeouts[6];
};

// Trailing white space below 0x80 cut, never the first character; the text ends at a NUL.
std::string TrimInquiryText(const uint8_t* bytes, size_t length);

// 1 on the NT family (version word below 0x80000000).
bool IsWindowsNT();
