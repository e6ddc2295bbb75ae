// Managers that lack entry points, for the binding's refusal paths.
#include "aspi/Aspi.h"

// C linkage keeps the names unmangled for lookup by name; default visibility exports them even
// from a library built with hidden symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT uint32_t GetASPI32SupportInfo() {
    // The status goes in the second byte and the adapter count, here 1, in the lowest.
    return (SS_COMP << 8) | 1;
}
#ifndef WITHOUT_SEND
EXPORT uint32_t SendASPI32Command(void*) {
    return SS_INVALID_SRB;
}
#endif
EXPORT int GetASPI32Buffer(ASPI32BUFF*) {
    return 0;
}
EXPORT int FreeASPI32Buffer(ASPI32BUFF*) {
    return 0;
}
EXPORT intptr_t GetDriveHandleByDriveLetter(char) {
    return -1;
}
#ifndef WITHOUT_HANDLE_BY_ADDRESS
EXPORT intptr_t GetDriveHandleBySCSIAddr(uint8_t, uint8_t, uint8_t) {
    return -1;
}
#endif
EXPORT uint32_t GetScsiAddressByDriveLetter(char) {
    return SS_NO_DEVICE;
}
