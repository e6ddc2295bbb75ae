#pragma once
// The module library on real hardware, over libusb: the modules are the USB devices whose
// product string is "Varnet ZTA-1", or, for trying the library on another device, every device
// with the vendor:product pair (hex) that RVK_USBXPRESS_DEVICE names. An open module talks over
// the first interface that has a bulk endpoint each way.
#include "usbxpress/HandleTable.h"
#include "usbxpress/SiUsbXp.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace rvk::usbxpress {

class LibusbXpress {
public:
    static LibusbXpress& Instance();
    ~LibusbXpress();

    SI_STATUS GetNumDevices(uint32_t* count);
    SI_STATUS GetProductString(uint32_t index, char* text, uint32_t selector);
    SI_STATUS Open(uint32_t index, SI_HANDLE* handle);
    SI_STATUS Close(SI_HANDLE handle);
    SI_STATUS Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead);
    SI_STATUS Write(SI_HANDLE handle, const void* buffer, uint32_t size, uint32_t* written);
    SI_STATUS FlushBuffers(SI_HANDLE handle, uint8_t transmit, uint8_t receive);
    SI_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs);
    SI_STATUS CheckRXQueue(SI_HANDLE handle, uint32_t* bytes, uint32_t* status);

    // "vvvv:pppp" in hex; nothing for any other text.
    struct DeviceId {
        uint16_t vendor, product;
    };
    static std::optional<DeviceId> ParseDeviceId(const char* text);

private:
    struct Session {
        std::mutex lock;
        libusb_device_handle* device = nullptr;
        int interface = -1;
        uint8_t in = 0, out = 0;
        uint16_t inPacket = 64;
        std::vector<uint8_t> received; // arrived but not read yet
        ~Session();
    };
    LibusbXpress() = default;
    bool Start();
    void ForgetDevices();
    // Reads what the device has within realMs into received; false on a link error.
    static bool Receive(Session& session, int realMs);

    std::mutex m_lock;
    libusb_context* m_context = nullptr;
    bool m_started = false;
    std::vector<libusb_device*> m_devices; // the last enumeration, referenced
    Timeouts m_timeouts;
    HandleTable<Session> m_handles;
};

} // namespace rvk::usbxpress
