#pragma once
// The bound ASPI manager: its library and the seven entry points the program needs.
#include <cstdint>

#include "aspi/Aspi.h"
#include "aspi/ManagerLibrary.h"

struct AspiEntryPoints {
    rvk::aspi::LibraryHandle library = nullptr;
    PFN_GetASPI32SupportInfo GetASPI32SupportInfo = nullptr;
    PFN_SendASPI32Command SendASPI32Command = nullptr;
    PFN_GetASPI32Buffer GetASPI32Buffer = nullptr;
    PFN_FreeASPI32Buffer FreeASPI32Buffer = nullptr;
    PFN_GetDriveHandleByDriveLetter GetDriveHandleByDriveLetter = nullptr;
    PFN_GetDriveHandleBySCSIAddr GetDriveHandleBySCSIAddr = nullptr;
    PFN_GetScsiAddressByDriveLetter GetScsiAddressByDriveLetter = nullptr;
};

// Module-wide; filled by LoadAspiManager and kept for the life of the process once a load
// succeeded.
extern AspiEntryPoints g_aspi;

// Binds the manager. Returns the support-info form: status in bits 8-15, adapter count in
// bits 0-7; 0xE400 when no usable manager exists, 0xFF00 for the wrong manager.
uint32_t LoadAspiManager();

// Forwards to the bound manager; SS_FAILED_INIT when none is bound.
uint32_t SendASPI32Command(void* request);

// Buffer requests through the bound manager; false when none is bound.
bool AspiGetBuffer(ASPI32BUFF* buffer);
bool AspiFreeBuffer(ASPI32BUFF* buffer);
