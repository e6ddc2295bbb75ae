// The manager's entry points, the same in every manager library: only these leave the library
// (exports.map). The manager behind them is the library's own (TheManager()).
#include "aspi/ManagerBackend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#define RVK_EXPORT extern "C" __attribute__((visibility("default")))

using rvk::aspi::TheManager;

RVK_EXPORT uint32_t GetASPI32SupportInfo(void) {
    return TheManager().SupportInfo();
}

RVK_EXPORT uint32_t SendASPI32Command(void* srb) {
    return TheManager().Send(srb);
}

// Page-aligned, so that a buffer can go to the kernel as it is; the pointer is cleared when
// none is handed out.
RVK_EXPORT int GetASPI32Buffer(ASPI32BUFF* buffer) {
    if (!buffer) return 0;
    buffer->AB_BufPointer = nullptr;
    if (buffer->AB_BufLen == 0 || buffer->AB_BufLen > rvk::aspi::kMaxTransferBufferBytes) return 0;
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
    return TheManager().AddressOf(letter);
}

RVK_EXPORT int GetCdromDriveLetters(char* out, int size) {
    if (!out || size <= 0) return 0;
    std::string letters = TheManager().Letters();
    int n = std::min<int>(int(letters.size()), size - 1);
    std::memcpy(out, letters.data(), size_t(n));
    out[n] = 0;
    return n;
}

static_assert(std::is_same_v<decltype(&GetASPI32SupportInfo), PFN_GetASPI32SupportInfo>);
static_assert(std::is_same_v<decltype(&SendASPI32Command), PFN_SendASPI32Command>);
static_assert(std::is_same_v<decltype(&GetASPI32Buffer), PFN_GetASPI32Buffer>);
static_assert(std::is_same_v<decltype(&FreeASPI32Buffer), PFN_FreeASPI32Buffer>);
static_assert(
    std::is_same_v<decltype(&GetDriveHandleByDriveLetter), PFN_GetDriveHandleByDriveLetter>);
static_assert(std::is_same_v<decltype(&GetDriveHandleBySCSIAddr), PFN_GetDriveHandleBySCSIAddr>);
static_assert(
    std::is_same_v<decltype(&GetScsiAddressByDriveLetter), PFN_GetScsiAddressByDriveLetter>);
static_assert(std::is_same_v<decltype(&GetCdromDriveLetters), PFN_GetCdromDriveLetters>);
