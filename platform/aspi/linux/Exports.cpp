// The manager's entry points. Only these leave the library (exports.map); everything else,
// including the statically linked sync code, stays hidden.
#include "SgioAspiManager.h"
#include "SgioLink.h"
#include "aspi/Aspi.h"

#include <cstdlib>
#include <cstring>

#define RVK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace rvk::aspi::sgio;

// Largest transfer buffer GetASPI32Buffer hands out.
constexpr uint32_t kMaxBufferBytes = 16u * 1024 * 1024;

SgioAspiManager& Manager() {
    static SgioAspiManager manager([](const OpticalDrive& drive) -> std::shared_ptr<ScsiLink> {
        return std::make_shared<SgioLink>(drive.path);
    });
    return manager;
}

SgioAspiManager& ScannedManager() {
    SgioAspiManager& manager = Manager();
    manager.EnsureScanned(DeviceFolder());
    return manager;
}

} // namespace

RVK_EXPORT uint32_t GetASPI32SupportInfo(void) {
    return Manager().SupportInfo(DeviceFolder());
}

RVK_EXPORT uint32_t SendASPI32Command(void* srb) {
    return ScannedManager().SendCommand(srb);
}

RVK_EXPORT int GetASPI32Buffer(ASPI32BUFF* buffer) {
    if (!buffer) return 0;
    buffer->AB_BufPointer = nullptr;
    if (buffer->AB_BufLen == 0 || buffer->AB_BufLen > kMaxBufferBytes) return 0;
    void* p = nullptr;
    if (posix_memalign(&p, 4096, buffer->AB_BufLen) != 0) return 0;
    if (buffer->AB_ZeroFill) std::memset(p, 0, buffer->AB_BufLen);
    buffer->AB_BufPointer = static_cast<uint8_t*>(p);
    return 1;
}

RVK_EXPORT int FreeASPI32Buffer(ASPI32BUFF* buffer) {
    if (!buffer || !buffer->AB_BufPointer) return 0;
    std::free(buffer->AB_BufPointer);
    buffer->AB_BufPointer = nullptr;
    return 1;
}

// Drive handles are not a thing here; the program only needs the names to exist.
RVK_EXPORT intptr_t GetDriveHandleByDriveLetter(char) {
    return -1;
}

RVK_EXPORT intptr_t GetDriveHandleBySCSIAddr(uint8_t, uint8_t, uint8_t) {
    return -1;
}

RVK_EXPORT uint32_t GetScsiAddressByDriveLetter(char letter) {
    return ScannedManager().AddressOfLetter(letter);
}

RVK_EXPORT int GetCdromDriveLetters(char* out, int size) {
    return ScannedManager().DriveLetters(out, size);
}
