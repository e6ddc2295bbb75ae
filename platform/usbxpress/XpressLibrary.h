#pragma once
// A module library behind the nine entry points of XpressExports.cpp, which is compiled into
// each library (the Linux one and the emulator's) and calls TheXpressLibrary(). This class
// holds what every library does alike: the argument checks, the open handles and the
// time-outs. A library derives from it and talks to its devices in the hooks below; a hook on
// a session runs under the session's lock.
#include "usbxpress/HandleTable.h"
#include "usbxpress/SiUsbXp.h"

#include <memory>
#include <mutex>

namespace rvk::usbxpress {

// One open module.
struct XpressSession {
    virtual ~XpressSession() = default;
    std::mutex lock;
};

class XpressLibrary {
public:
    SI_STATUS GetNumDevices(uint32_t* count);
    SI_STATUS GetProductString(uint32_t index, char* text, uint32_t selector);
    SI_STATUS Open(uint32_t index, SI_HANDLE* handle);
    SI_STATUS Close(SI_HANDLE handle);
    SI_STATUS Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead);
    SI_STATUS Write(SI_HANDLE handle, const void* buffer, uint32_t size, uint32_t* written);
    SI_STATUS FlushBuffers(SI_HANDLE handle, uint8_t transmit, uint8_t receive);
    SI_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs);
    SI_STATUS CheckRXQueue(SI_HANDLE handle, uint32_t* bytes, uint32_t* status);

protected:
    ~XpressLibrary() = default;

    // Enumerates the modules anew.
    virtual SI_STATUS CountDevices(uint32_t& count) = 0;
    // text has room for SI_MAX_DEVICE_STRLEN bytes with the terminating NUL.
    virtual SI_STATUS ProductString(uint32_t index, bool serialNumber, char* text) = 0;
    // Null with the failure, or the new session.
    virtual std::shared_ptr<XpressSession> OpenDevice(uint32_t index, SI_STATUS& status) = 0;
    // The handle is gone already; the session ends with its last user.
    virtual void CloseDevice(XpressSession&) {}
    // size is 1 to SI_MAX_TRANSFER; timeoutMs may be SI_INFINITE.
    virtual SI_STATUS ReadDevice(XpressSession&, uint8_t* buffer, uint32_t size, uint32_t timeoutMs,
                                 uint32_t& bytesRead) = 0;
    virtual SI_STATUS WriteDevice(XpressSession&, const uint8_t* buffer, uint32_t size,
                                  uint32_t timeoutMs, uint32_t& written) = 0;
    virtual SI_STATUS FlushDevice(XpressSession&, bool transmit, bool receive) = 0;
    // What has arrived and waits to be read.
    virtual SI_STATUS QueuedBytes(XpressSession&, uint32_t& bytes) = 0;

private:
    std::mutex m_lock; // the time-outs
    Timeouts m_timeouts;
    HandleTable<XpressSession> m_handles;
};

// Defined once in each module library.
XpressLibrary& TheXpressLibrary();

} // namespace rvk::usbxpress
