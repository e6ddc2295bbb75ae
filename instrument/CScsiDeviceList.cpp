/*
 * Finds SCSI devices through the ASPI manager and keeps an owned CScsiDevice for each address
 * accepted. Scan walks adapters, targets and, if asked, LUNs, and hands each address to AddDevice,
 * which inquires it and appends it to m_devices; FindDevice and GetDevice walk that list. Both
 * Scan and AddDevice first need GetAdapterCount to succeed, as it also sizes the adapter table.
 * Device pointers handed out last only until Clear or the destructor deletes the objects.
 */
#include "CScsiDeviceList.h"

#include "AspiEntryPoints.h"
#include "CAspiRequest.h"
#include "CPtrLinkListIter.h"
#include "CScsiDevice.h"

#include <new>

CScsiDeviceList::CScsiDeviceList(bool scanNow, int deviceTypeFilter, bool allLuns) {
    if (scanNow) Scan(deviceTypeFilter, allLuns);
}

CScsiDeviceList::~CScsiDeviceList() {
    Clear();
}

uint32_t CScsiDeviceList::GetAdapterCount() {
    // A known count is kept for good, but a failed query is not, so the next call asks the manager
    // again.
    if (!m_bAdapterCountKnown) {
        uint32_t info = LoadAspiManager();
        // The status is the second byte and the count the lowest: with SS_COMP as 1, info 0x0102
        // means two adapters.
        uint32_t status = (info >> 8) & 0xFF;
        if (status == SS_COMP) {
            m_adapterCount = info & 0xFF;
            m_bAdapterCountKnown = true;
            m_pAdapters.assign(m_adapterCount, ScsiAdapterInfo{});
        } else if (status == 0xFF) {
            m_bWrongManager = true;
        }
    }
    return m_bAdapterCountKnown ? m_adapterCount : 0;
}

const ScsiAdapterInfo* CScsiDeviceList::GetAdapterInfo(uint32_t n) const {
    return n < m_pAdapters.size() ? &m_pAdapters[n] : nullptr;
}

uint32_t CScsiDeviceList::Scan(int filter, bool allLuns) {
    GetAdapterCount();
    if (!m_bAdapterCountKnown) return 0;

    for (uint32_t ha = 0; ha < m_adapterCount; ++ha) {
        CAspiRequest inquiry;
        inquiry.Init(SC_HA_INQUIRY, ha, 0, 0);
        // An adapter that does not answer keeps its zeroed table entry, and the scan goes on with
        // the next one.
        if (inquiry.Execute(3000) != ASPI_OK) continue;
        const SRB_HAInquiry& info = inquiry.HostAdapterInquiry();
        ScsiAdapterInfo& entry = m_pAdapters[ha];
        entry.haId = ha;
        entry.scsiId = info.HA_SCSI_ID;
        entry.maxTargets = info.HA_MaxTargets ? info.HA_MaxTargets : 8;
        for (uint32_t target = 0; target < entry.maxTargets; ++target) {
            if (target == entry.scsiId) continue;
            if (allLuns) {
                // The first LUN that AddDevice does not accept ends the walk of this target.
                for (uint32_t lun = 0; lun < 8; ++lun)
                    if (AddDevice(ha, target, lun, filter) != ASPI_OK) break;
            } else {
                AddDevice(ha, target, 0, filter);
            }
        }
    }
    // The total also counts devices from earlier scans, because Scan does not clear the list.
    return m_deviceCount;
}

AspiStatus CScsiDeviceList::AddDevice(uint32_t ha, uint32_t target, uint32_t lun, int filter) {
    GetAdapterCount();
    if (!m_bAdapterCountKnown) return ASPI_MANAGER_INIT_FAILED;

    // A known address is neither inquired nor counted again, but the filter still applies to it;
    // -1 accepts every type.
    if (CScsiDevice* known = FindDevice(ha, target, lun))
        return filter != -1 && uint32_t(filter) != known->m_type ? ASPI_NO_DEVICE : ASPI_OK;

    // The cheap type query comes first, so an absent or unwanted device never costs an object and
    // a full inquiry.
    CAspiRequest request;
    request.Init(SC_GET_DEV_TYPE, ha, target, lun);
    AspiStatus outcome = request.Execute(1000);
    if (outcome != ASPI_OK) return outcome;
    if (filter != -1 && uint32_t(filter) != request.DeviceType().SRB_DeviceType)
        return ASPI_NO_DEVICE;

    CScsiDevice* device = new (std::nothrow) CScsiDevice;
    if (!device) return ASPI_OUT_OF_MEMORY;
    outcome = device->Inquire(ha, target, lun);
    if (outcome != ASPI_OK) {
        delete device;
        return outcome;
    }
    // The list owns the object only once AddTail succeeds; until then each failure path must
    // delete it here.
    if (!device->SetDisplayName(device->m_name) || !m_devices.AddTail(device)) {
        delete device;
        return ASPI_OUT_OF_MEMORY;
    }
    ++m_deviceCount;
    return ASPI_OK;
}

CScsiDevice* CScsiDeviceList::FindDevice(uint32_t ha, uint32_t target, uint32_t lun) const {
    CPtrLinkListIter it(&m_devices);
    for (void* p = it.First(); p; p = it.Next()) {
        auto* device = static_cast<CScsiDevice*>(p);
        if (device->m_haId == ha && device->m_target == target && device->m_lun == lun)
            return device;
    }
    return nullptr;
}

CScsiDevice* CScsiDeviceList::GetDevice(uint32_t index) const {
    CPtrLinkListIter it(&m_devices);
    uint32_t i = 0;
    for (void* p = it.First(); p; p = it.Next(), ++i)
        if (i == index) return static_cast<CScsiDevice*>(p);
    return nullptr;
}

void CScsiDeviceList::Clear() {
    CPtrLinkListIter it(&m_devices);
    // The list holds plain void pointers, so the objects are deleted through their real type
    // before the entries are dropped.
    for (void* p = it.First(); p; p = it.Next())
        delete static_cast<CScsiDevice*>(p);
    m_devices.RemoveAll();
    m_deviceCount = 0;
}
