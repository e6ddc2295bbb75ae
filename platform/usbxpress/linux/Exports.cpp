// The entry points of the Linux libsiusbxp.so (over libusb); nothing else is exported.
#include "LibusbXpress.h"

using rvk::usbxpress::LibusbXpress;

// Binds the C entry points directly to the LibusbXpress singleton, which the first call
// constructs. The methods called are the ones inherited from XpressLibrary, so arguments and
// handles are checked before a libusb hook runs.
#define RVK_EXPORT extern "C" __attribute__((visibility("default")))

// Must precede SI_GetProductString and SI_Open: the device list is empty until the first count,
// and they then answer SI_DEVICE_NOT_FOUND.
RVK_EXPORT SI_STATUS SI_GetNumDevices(uint32_t* count) {
    return LibusbXpress::Instance().GetNumDevices(count);
}
RVK_EXPORT SI_STATUS SI_GetProductString(uint32_t index, char* text, uint32_t selector) {
    return LibusbXpress::Instance().GetProductString(index, text, selector);
}
// The index refers to the latest count, but the handle does not: it stays usable when the modules
// are counted again.
RVK_EXPORT SI_STATUS SI_Open(uint32_t index, SI_HANDLE* handle) {
    return LibusbXpress::Instance().Open(index, handle);
}
RVK_EXPORT SI_STATUS SI_Close(SI_HANDLE handle) {
    return LibusbXpress::Instance().Close(handle);
}
RVK_EXPORT SI_STATUS SI_Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return LibusbXpress::Instance().Read(handle, buffer, size, bytesRead);
}
RVK_EXPORT SI_STATUS SI_Write(SI_HANDLE handle, const void* buffer, uint32_t size,
                              uint32_t* bytesWritten) {
    return LibusbXpress::Instance().Write(handle, buffer, size, bytesWritten);
}
RVK_EXPORT SI_STATUS SI_FlushBuffers(SI_HANDLE handle, uint8_t flushTransmit,
                                     uint8_t flushReceive) {
    return LibusbXpress::Instance().FlushBuffers(handle, flushTransmit, flushReceive);
}
// Works before any device is open, since it only stores the two numbers.
RVK_EXPORT SI_STATUS SI_SetTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
    return LibusbXpress::Instance().SetTimeouts(readTimeoutMs, writeTimeoutMs);
}
RVK_EXPORT SI_STATUS SI_CheckRXQueue(SI_HANDLE handle, uint32_t* bytesInQueue,
                                     uint32_t* queueStatus) {
    return LibusbXpress::Instance().CheckRXQueue(handle, bytesInQueue, queueStatus);
}
