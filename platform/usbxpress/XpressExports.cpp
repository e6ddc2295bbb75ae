// The module library's entry points, the same in every module library; nothing else is
// exported (exports.map). The library behind them is the one TheXpressLibrary() gives.
#include "usbxpress/XpressLibrary.h"

using rvk::usbxpress::TheXpressLibrary;

// Forwards each C entry point, argument for argument, to the one object TheXpressLibrary()
// returns, and hands its status back unchanged. No state is kept here: XpressLibrary checks the
// arguments and takes the locks, and its derived class talks to the device. C linkage keeps the
// names unmangled, and default visibility exports them even in a build that hides other symbols.
#define RVK_EXPORT extern "C" __attribute__((visibility("default")))

RVK_EXPORT SI_STATUS SI_GetNumDevices(uint32_t* count) {
    return TheXpressLibrary().GetNumDevices(count);
}
RVK_EXPORT SI_STATUS SI_GetProductString(uint32_t index, char* text, uint32_t selector) {
    return TheXpressLibrary().GetProductString(index, text, selector);
}
RVK_EXPORT SI_STATUS SI_Open(uint32_t index, SI_HANDLE* handle) {
    return TheXpressLibrary().Open(index, handle);
}
RVK_EXPORT SI_STATUS SI_Close(SI_HANDLE handle) {
    return TheXpressLibrary().Close(handle);
}
// The count matters even when the status is not SI_SUCCESS: a timed-out read still reports the
// bytes it delivered.
RVK_EXPORT SI_STATUS SI_Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return TheXpressLibrary().Read(handle, buffer, size, bytesRead);
}
RVK_EXPORT SI_STATUS SI_Write(SI_HANDLE handle, const void* buffer, uint32_t size,
                              uint32_t* bytesWritten) {
    return TheXpressLibrary().Write(handle, buffer, size, bytesWritten);
}
RVK_EXPORT SI_STATUS SI_FlushBuffers(SI_HANDLE handle, uint8_t flushTransmit,
                                     uint8_t flushReceive) {
    return TheXpressLibrary().FlushBuffers(handle, flushTransmit, flushReceive);
}
// Takes no handle, because the time-outs belong to the library and not to a session.
RVK_EXPORT SI_STATUS SI_SetTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
    return TheXpressLibrary().SetTimeouts(readTimeoutMs, writeTimeoutMs);
}
RVK_EXPORT SI_STATUS SI_CheckRXQueue(SI_HANDLE handle, uint32_t* bytesInQueue,
                                     uint32_t* queueStatus) {
    return TheXpressLibrary().CheckRXQueue(handle, bytesInQueue, queueStatus);
}
