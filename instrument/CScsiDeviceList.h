#pragma once
// The SCSI device list built at start-up: every device of the wanted peripheral type on every
// host adapter the manager reports.
#include <cstdint>
#include <vector>

#include "AspiStatus.h"
#include "CPtrLinkList.h"

class CScsiDevice;

struct ScsiAdapterInfo {
    uint32_t haId = 0;
    uint32_t scsiId = 0;     // the adapter's own id, never inquired
    uint32_t maxTargets = 0; // 8 when the adapter reports 0
};

class CScsiDeviceList {
public:
    CScsiDeviceList(bool scanNow, int deviceTypeFilter, bool allLuns);
    ~CScsiDeviceList();
    CScsiDeviceList(const CScsiDeviceList&) = delete;
    CScsiDeviceList& operator=(const CScsiDeviceList&) = delete;

    uint32_t GetAdapterCount();
    uint32_t Scan(int deviceTypeFilter, bool allLuns);
    AspiStatus AddDevice(uint32_t ha, uint32_t target, uint32_t lun, int deviceTypeFilter);
    CScsiDevice* FindDevice(uint32_t ha, uint32_t target, uint32_t lun) const;
    CScsiDevice* GetDevice(uint32_t index) const;
    void Clear();

    // Entry n of the adapter table, or null past the adapters reported.
    const ScsiAdapterInfo* GetAdapterInfo(uint32_t n) const;

    bool m_bAdapterCountKnown = false;
    uint32_t m_adapterCount = 0;
    uint32_t m_deviceCount = 0;
    bool m_bWrongManager = false;
    // Sized by the adapter count the manager reports.
    std::vector<ScsiAdapterInfo> m_pAdapters;
    CPtrLinkList m_devices;
};
