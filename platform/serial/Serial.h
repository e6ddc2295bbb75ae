#pragma once
// The serial ports "COM1" to "COM4", called the way the system's code calls the Win32
// communications functions. Every call that fails leaves its reason in GetLastPortError()
// (per thread). Ports are opened for overlapped use: ReadPort and WritePort with an
// Overlapped record return at once; without one they block until done.
#include "SerialTypes.h"

#include <string>

namespace rvk::serial {

// Error code of the calling thread's last failed call.
uint32_t GetLastPortError();

// name: "COM1" to "COM4" only (see README.md for the tty each one names). Opened for
// reading and writing, exclusively, in binary mode. kInvalidPort on failure:
// ERROR_INVALID_NAME for any other name, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (open
// already, here or elsewhere).
PortHandle OpenPort(const std::string& name);
bool ClosePort(PortHandle port);

// Sharing a port with another process of this user: the descriptor of an open port (-1 for
// an unknown handle), and a port made of a descriptor taken over from such a process. The
// adopted port's line settings and time-outs stay as the driver holds them (the time-outs of
// this layer are per process: the adopter's start as all zero until it sets its own). On
// success the port owns fd; on failure (no tty, or its device open here already) the caller
// keeps it.
int PortDescriptor(PortHandle port);
PortHandle AdoptPortDescriptor(int fd);

// Applies what the driver can hold and keeps it; a driver that drops a setting (a
// pseudo-terminal drops parity) does not fail the call. GetLineSettings reports what was
// asked; GetDriverLineSettings what the driver holds.
bool SetLineSettings(PortHandle port, const LineSettings& settings);
bool GetLineSettings(PortHandle port, LineSettings* settings);
bool GetDriverLineSettings(PortHandle port, LineSettings* settings);

bool SetTimeouts(PortHandle port, const Timeouts& timeouts);
bool GetTimeouts(PortHandle port, Timeouts* timeouts);

// Completed: *transferred holds the count (a time-out completes with fewer bytes). Pending:
// GetLastPortError() is ERROR_IO_PENDING and ov->hEvent is set when it ends. transferred may
// be null.
IoResult ReadPort(PortHandle port, void* buffer, uint32_t count, Overlapped* ov,
                  uint32_t* transferred);
IoResult WritePort(PortHandle port, const void* buffer, uint32_t count, Overlapped* ov,
                   uint32_t* transferred);
// False with ERROR_IO_INCOMPLETE while pending and !wait; false with the operation's error
// (ERROR_OPERATION_ABORTED after a purge or cancel) when it failed.
bool GetOverlappedResult(PortHandle port, Overlapped* ov, uint32_t* transferred, bool wait);

// Sends one byte ahead of the pending writes.
bool TransmitCommChar(PortHandle port, uint8_t byte);
// PURGE_RXABORT / PURGE_TXABORT complete the pending reads / writes of every thread as
// aborted; PURGE_RXCLEAR / PURGE_TXCLEAR empty the driver's queues.
bool PurgeComm(PortHandle port, uint32_t flags);
// Returns and clears the CE_ error word; status (may be null) gets the queue sizes.
bool ClearCommError(PortHandle port, uint32_t* errors, CommStatus* status);
// Cancels the pending operations that the calling thread started on the port, no others.
bool CancelIo(PortHandle port);

} // namespace rvk::serial
