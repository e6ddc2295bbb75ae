#pragma once
// Values and records of the serial-port calls, in the shape the system's code knows them
// from the Win32 communications functions.
#include "sync/Event.h"

#include <cstdint>

namespace rvk::serial {

using PortHandle = intptr_t;
inline constexpr PortHandle kInvalidPort = -1;

inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// Error codes left by a failed call (GetLastPortError), numbered as the code expects them.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
inline constexpr uint32_t ERROR_IO_INCOMPLETE = 996;
inline constexpr uint32_t ERROR_IO_PENDING = 997;

// PurgeComm flags.
inline constexpr uint32_t PURGE_TXABORT = 0x0001;
inline constexpr uint32_t PURGE_RXABORT = 0x0002;
inline constexpr uint32_t PURGE_TXCLEAR = 0x0004;
inline constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Bits of the communication error word (ClearCommError).
inline constexpr uint32_t CE_RXOVER = 0x0001;
inline constexpr uint32_t CE_OVERRUN = 0x0002;
inline constexpr uint32_t CE_RXPARITY = 0x0004;
inline constexpr uint32_t CE_FRAME = 0x0008;
inline constexpr uint32_t CE_BREAK = 0x0010;

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : uint8_t { One, OnePointFive, Two };

struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t dataBits = 8; // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool checkParity = false; // mark bytes received with parity errors
    bool dtrOn = false;       // DTR raised while open
    bool rtsOn = false;       // RTS raised while open
    bool ctsFlow = false;     // RTS/CTS hardware flow control
    bool xonXoff = false;     // software flow control both ways

    bool operator==(const LineSettings&) const = default;
};

// Win32 meanings: all read fields 0 = wait for every byte asked; interval kMaxDword with both
// read totals 0 = return at once with what is there; interval and multiplier kMaxDword with a
// constant = return at once when bytes are there, else with the first byte or after the
// constant. Otherwise the total limit is multiplier * count + constant (0 = none) and the
// interval limit runs between two bytes once the first has come. Times are program time.
struct Timeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;

    bool operator==(const Timeouts&) const = default;
};

struct CommStatus {
    uint32_t cbInQue = 0;  // bytes received and not yet read
    uint32_t cbOutQue = 0; // bytes waiting to be sent
};

inline constexpr uint32_t kStatusPending = 0x103;

// One overlapped operation. hEvent (manual reset, optional) is reset when the operation
// starts and set when it completes. Internal and InternalHigh belong to the layer (status and
// bytes transferred); the record must live until the operation has completed.
struct Overlapped {
    rvk::sync::EventHandle hEvent = rvk::sync::kNoEvent;
    uint32_t Internal = 0;
    uint32_t InternalHigh = 0;
};

enum class IoResult {
    Completed, // done at once; the count is in *transferred
    Pending,   // goes on; GetOverlappedResult collects it (error code ERROR_IO_PENDING)
    Failed,    // see GetLastPortError
};

} // namespace rvk::serial
