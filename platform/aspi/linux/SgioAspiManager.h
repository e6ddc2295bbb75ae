#pragma once
// The manager behind the exported entry points: the drive table, synchronous commands, and
// execute requests handed to one worker per drive.
//
// The drive table is built by every GetASPI32SupportInfo call (and by the first use of any
// other entry point when that has not happened yet), from the folder DeviceFolder() names.
#include "DriveScan.h"
#include "DriveWorker.h"
#include "aspi/ManagerBackend.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rvk::aspi::sgio {

inline constexpr uint8_t kAdapterScsiId = 7;
inline constexpr uint8_t kAdapterMaxTargets = 8;
inline constexpr uint32_t kMaxTransfer = 0x10000;
// Largest data length of one request: the same bound as GetASPI32Buffer's.
inline constexpr uint32_t kMaxRequestBytes = kMaxTransferBufferBytes;

class SgioAspiManager {
public:
    using LinkFactory = std::function<std::shared_ptr<ScsiLink>(const OpticalDrive&)>;

    explicit SgioAspiManager(LinkFactory factory);
    // Stops the workers. Blocks of requests still pending are never written to again.
    ~SgioAspiManager();
    SgioAspiManager(const SgioAspiManager&) = delete;
    SgioAspiManager& operator=(const SgioAspiManager&) = delete;

    // Rescans folder; (SS_COMP << 8) | number of drives.
    uint32_t SupportInfo(const std::string& folder);
    // Scans folder unless a scan has been made already.
    void EnsureScanned(const std::string& folder);

    uint32_t SendCommand(void* srb);
    uint32_t AddressOfLetter(char letter);
    int DriveLetters(char* out, int size);

private:
    struct Drive {
        OpticalDrive info;
        std::shared_ptr<ScsiLink> link;
        std::unique_ptr<DriveWorker> worker;
    };

    void ScanLocked(const std::string& folder);
    uint32_t HostAdapterInquiry(SRB_HAInquiry* srb);
    uint32_t GetDeviceType(SRB_GDEVBlock* srb);
    uint32_t ExecScsiCommand(SRB_ExecSCSICmd* srb);
    uint32_t AbortRequest(SRB_Abort* srb);
    void Complete(PendingRequest& request, const SgioOutcome& outcome);

    LinkFactory m_factory;
    std::mutex m_mutex;
    bool m_scanned = false;
    bool m_closing = false;
    // Every drive ever seen, by path, so a rescan keeps the open device and its worker.
    std::map<std::string, std::unique_ptr<Drive>> m_known;
    std::vector<Drive*> m_drives; // host adapter i is m_drives[i]
    std::map<const void*, std::shared_ptr<PendingRequest>> m_pending;
};

} // namespace rvk::aspi::sgio
