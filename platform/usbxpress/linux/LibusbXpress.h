#pragma once
// The module library on real hardware, over libusb: the modules are the USB devices whose
// product string is "Varnet ZTA-1", or, for trying the library on another device, every device
// with the vendor:product pair (hex) that RVK_USBXPRESS_DEVICE names. An open module talks over
// the first interface that has a bulk endpoint each way.
#include "usbxpress/XpressLibrary.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace rvk::usbxpress {

class LibusbXpress final : public XpressLibrary {
public:
    static LibusbXpress& Instance();
    ~LibusbXpress();

    // "vvvv:pppp" in hex; nothing for any other text.
    struct DeviceId {
        uint16_t vendor, product;
    };
    static std::optional<DeviceId> ParseDeviceId(const char* text);

private:
    struct Session : XpressSession {
        libusb_device_handle* device = nullptr;
        int interface = -1;
        uint8_t in = 0, out = 0;
        uint16_t inPacket = 64;
        std::vector<uint8_t> received; // arrived but not read yet
        ~Session() override;
    };
    SI_STATUS CountDevices(uint32_t& count) override;
    SI_STATUS ProductString(uint32_t index, bool serialNumber, char* text) override;
    std::shared_ptr<XpressSession> OpenDevice(uint32_t index, SI_STATUS& status) override;
    SI_STATUS ReadDevice(XpressSession& session, uint8_t* buffer, uint32_t size, uint32_t timeoutMs,
                         uint32_t& bytesRead) override;
    SI_STATUS WriteDevice(XpressSession& session, const uint8_t* buffer, uint32_t size,
                          uint32_t timeoutMs, uint32_t& written) override;
    SI_STATUS FlushDevice(XpressSession& session, bool transmit, bool receive) override;
    SI_STATUS QueuedBytes(XpressSession& session, uint32_t& bytes) override;

    LibusbXpress() = default;
    bool Start();
    void ForgetDevices();
    // Reads what the device has within realMs into received; false on a link error.
    static bool Receive(Session& session, int realMs);

    std::mutex m_lock;
    libusb_context* m_context = nullptr;
    bool m_started = false;
    std::vector<libusb_device*> m_devices; // the last enumeration, referenced
};

} // namespace rvk::usbxpress
