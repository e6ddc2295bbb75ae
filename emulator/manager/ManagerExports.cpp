// The entry points of the emulator's libwnaspi32.so; nothing else is exported.
#include "EmulatorManager.h"

#include <cstdlib>
#include <cstring>

using rvk::emulator::EmulatorManager;

namespace {
// Upper limit for one GetASPI32Buffer request: 16 << 20 is 16777216 bytes, and a request of
// exactly that size still passes.
constexpr uint32_t kMaxBuffer = 16u << 20;
}

extern "C" {

__attribute__((visibility("default"))) uint32_t GetASPI32SupportInfo(void) {
    return EmulatorManager::Instance().SupportInfo();
}

__attribute__((visibility("default"))) uint32_t SendASPI32Command(void* srb) {
    return EmulatorManager::Instance().Send(srb);
}

// Returns 1 with AB_BufPointer set, or 0 with the block untouched when it is null, its length is 0
// or above the limit, or memory runs out.
__attribute__((visibility("default"))) int GetASPI32Buffer(ASPI32BUFF* buffer) {
    if (!buffer || buffer->AB_BufLen == 0 || buffer->AB_BufLen > kMaxBuffer) return 0;
    // aligned_alloc wants a size that is a multiple of the alignment, so the length is rounded up
    // to 16: 100 becomes 112, and 112 stays 112.
    size_t size = (size_t(buffer->AB_BufLen) + 15) & ~size_t(15);
    void* memory = std::aligned_alloc(16, size);
    if (!memory) return 0;
    if (buffer->AB_ZeroFill) std::memset(memory, 0, size);
    buffer->AB_BufPointer = static_cast<uint8_t*>(memory);
    return 1;
}

// Takes only memory from GetASPI32Buffer, since it ends in std::free. Clearing the pointer makes a
// second call on the same block return 0 instead of freeing twice.
__attribute__((visibility("default"))) int FreeASPI32Buffer(ASPI32BUFF* buffer) {
    if (!buffer || !buffer->AB_BufPointer) return 0;
    std::free(buffer->AB_BufPointer);
    buffer->AB_BufPointer = nullptr;
    return 1;
}

// The emulated drives have no operating-system handles.
__attribute__((visibility("default"))) intptr_t GetDriveHandleByDriveLetter(char) {
    return -1;
}
__attribute__((visibility("default"))) intptr_t GetDriveHandleBySCSIAddr(uint8_t, uint8_t,
                                                                         uint8_t) {
    return -1;
}

__attribute__((visibility("default"))) uint32_t GetScsiAddressByDriveLetter(char letter) {
    return EmulatorManager::Instance().AddressOf(letter);
}

__attribute__((visibility("default"))) int GetCdromDriveLetters(char* out, int size) {
    if (!out || size <= 0) return 0;
    std::string letters = EmulatorManager::Instance().Letters();
    // One byte is kept for the terminator, so three letters with size 3 give two letters and a
    // return of 2. Size 1 writes just the terminator.
    int n = std::min<int>(int(letters.size()), size - 1);
    std::memcpy(out, letters.data(), size_t(n));
    out[n] = 0;
    return n;
}

} // extern "C"

#include <type_traits>
// extern "C" names carry no parameter types, so a signature that drifts from its PFN_ type would
// still link. These checks turn that into a compile error.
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
