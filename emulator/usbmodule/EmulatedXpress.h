#pragma once
// The emulator's module library: each open module is one connection to the emulator's
// socket, on which the emulated module takes requests and hands back its replies.
#include "SocketConnection.h"
#include "usbxpress/XpressLibrary.h"

#include <mutex>
#include <string>
#include <vector>

namespace rvk::emulator {

class EmulatedXpress final : public usbxpress::XpressLibrary {
public:
    static EmulatedXpress& Instance();

private:
    SI_STATUS CountDevices(uint32_t& count) override;
    SI_STATUS ProductString(uint32_t index, bool serialNumber, char* text) override;
    std::shared_ptr<usbxpress::XpressSession> OpenDevice(uint32_t index,
                                                         SI_STATUS& status) override;
    void CloseDevice(usbxpress::XpressSession& session) override;
    SI_STATUS ReadDevice(usbxpress::XpressSession& session, uint8_t* buffer, uint32_t size,
                         uint32_t timeoutMs, uint32_t& bytesRead) override;
    SI_STATUS WriteDevice(usbxpress::XpressSession& session, const uint8_t* buffer, uint32_t size,
                          uint32_t timeoutMs, uint32_t& written) override;
    SI_STATUS FlushDevice(usbxpress::XpressSession& session, bool transmit, bool receive) override;
    SI_STATUS QueuedBytes(usbxpress::XpressSession& session, uint32_t& bytes) override;

    struct Device {
        std::string index; // the emulator's index of the module
        std::string product;
        std::string serial;
    };
    struct Session : usbxpress::XpressSession {
        SocketConnection connection;
    };
    // One request line and its answer's line on an open session; false when the link broke.
    static bool Ask(usbxpress::XpressSession& session, const std::string& request,
                    std::string& answer);

    std::mutex m_lock;
    std::vector<Device> m_devices; // the last enumeration
    bool m_enumerated = false;
};

} // namespace rvk::emulator
