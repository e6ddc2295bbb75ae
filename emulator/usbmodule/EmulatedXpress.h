#pragma once
// The emulator's module library: each open module is one connection to the emulator's
// socket, on which the emulated module takes requests and hands back its replies.
#include "SocketConnection.h"
#include "usbxpress/HandleTable.h"
#include "usbxpress/SiUsbXp.h"

#include <mutex>
#include <string>
#include <vector>

namespace rvk::emulator {

class EmulatedXpress {
public:
    static EmulatedXpress& Instance();

    SI_STATUS GetNumDevices(uint32_t* count);
    SI_STATUS GetProductString(uint32_t index, char* text, uint32_t selector);
    SI_STATUS Open(uint32_t index, SI_HANDLE* handle);
    SI_STATUS Close(SI_HANDLE handle);
    SI_STATUS Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead);
    SI_STATUS Write(SI_HANDLE handle, const void* buffer, uint32_t size, uint32_t* written);
    SI_STATUS FlushBuffers(SI_HANDLE handle, uint8_t transmit, uint8_t receive);
    SI_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs);
    SI_STATUS CheckRXQueue(SI_HANDLE handle, uint32_t* bytes, uint32_t* status);

private:
    struct Device {
        std::string index; // the emulator's index of the module
        std::string product;
        std::string serial;
    };
    struct Session {
        std::mutex lock;
        SocketConnection connection;
    };
    // One request line and its answer's line on an open session; false when the link broke.
    static bool Ask(Session& session, const std::string& request, std::string& answer);

    std::mutex m_lock;
    std::vector<Device> m_devices; // the last enumeration
    bool m_enumerated = false;
    usbxpress::Timeouts m_timeouts;
    usbxpress::HandleTable<Session> m_handles;
};

} // namespace rvk::emulator
