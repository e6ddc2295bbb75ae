#pragma once
// What a manager library puts behind the entry points. ManagerExports.cpp is compiled into
// each library (the Linux one and the emulator's) and calls the manager that library defines
// with ManagerBackend(); the transfer buffers are the export file's own, the same everywhere.
#include "aspi/Aspi.h"

#include <string>

namespace rvk::aspi {

// Largest transfer buffer GetASPI32Buffer hands out.
inline constexpr uint32_t kMaxTransferBufferBytes = 16u * 1024 * 1024;

class ManagerBackend {
public:
    // GetASPI32SupportInfo: status in bits 8-15, host adapter count in bits 0-7.
    virtual uint32_t SupportInfo() = 0;
    virtual uint32_t Send(void* srb) = 0;
    // GetScsiAddressByDriveLetter's answer (AspiDriveAddress).
    virtual uint32_t AddressOf(char letter) = 0;
    // The optical drive letters in the manager's order.
    virtual std::string Letters() = 0;

protected:
    ~ManagerBackend() = default;
};

// Defined once in each manager library.
ManagerBackend& TheManager();

} // namespace rvk::aspi
