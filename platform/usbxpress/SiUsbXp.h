#pragma once
// The USB module library as the program calls it. Two shared libraries export exactly these
// names under the same file name, libsiusbxp.so: the Linux one over libusb (build/lib) and the
// emulator's (build/lib/emulator); whichever comes first on the library path answers.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* SI_HANDLE; // 0: no device
typedef int32_t SI_STATUS;

// Results.
#define SI_SUCCESS 0
#define SI_DEVICE_NOT_FOUND 1       // no device at that index
#define SI_INVALID_HANDLE 2         // a handle that is not open
#define SI_INVALID_PARAMETER 3      // a null pointer or an unknown selector
#define SI_INVALID_REQUEST_LENGTH 4 // 0 bytes, or more than SI_MAX_TRANSFER
#define SI_DEVICE_IO_FAILED 5       // the device would not open, or the link broke
#define SI_READ_ERROR 6
#define SI_WRITE_ERROR 7
#define SI_READ_TIMED_OUT 8 // fewer bytes than asked arrived within the read time-out
#define SI_WRITE_TIMED_OUT 9
#define SI_SYSTEM_ERROR 10 // the library itself could not start

// Selectors of SI_GetProductString.
#define SI_RETURN_SERIAL_NUMBER 0
#define SI_RETURN_DESCRIPTION 1

// A product string's buffer holds this many bytes, the terminating zero included.
#define SI_MAX_DEVICE_STRLEN 256
// The largest read or write request.
#define SI_MAX_TRANSFER 65536u

// Flags of SI_CheckRXQueue's status.
#define SI_RX_EMPTY 0x00
#define SI_RX_READY 0x02

// A time-out that never ends.
#define SI_INFINITE 0xFFFFFFFFu

// Enumerates the modules now; the indices of the other calls refer to this enumeration.
SI_STATUS SI_GetNumDevices(uint32_t* count);
// The zero-terminated serial number or description of a module, cut to fit
// SI_MAX_DEVICE_STRLEN bytes.
SI_STATUS SI_GetProductString(uint32_t index, char* text, uint32_t selector);
SI_STATUS SI_Open(uint32_t index, SI_HANDLE* handle);
SI_STATUS SI_Close(SI_HANDLE handle);
// Waits until size bytes arrived or the read time-out ends (SI_READ_TIMED_OUT with what came).
SI_STATUS SI_Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead);
SI_STATUS SI_Write(SI_HANDLE handle, const void* buffer, uint32_t size, uint32_t* bytesWritten);
// Drops what waits to be sent (flushTransmit) and what was received (flushReceive).
SI_STATUS SI_FlushBuffers(SI_HANDLE handle, uint8_t flushTransmit, uint8_t flushReceive);
// Milliseconds of program time; they apply to every handle from now on.
SI_STATUS SI_SetTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs);
// The number of received bytes waiting, and SI_RX_READY when there are any.
SI_STATUS SI_CheckRXQueue(SI_HANDLE handle, uint32_t* bytesInQueue, uint32_t* queueStatus);

#ifdef __cplusplus
}
#endif
