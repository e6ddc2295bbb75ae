/*
 * Carries out the device hooks with synchronous libusb transfers. CountDevices fills m_devices,
 * whose positions are the indices that ProductString and OpenDevice accept; m_lock guards that
 * list. OpenDevice returns a Session with its own device handle, independent of the list from then
 * on. Incoming bytes pass through session.received: Receive appends to it, ReadDevice takes from
 * its front, QueuedBytes reports its size and FlushDevice can empty it.
 */
#include "LibusbXpress.h"

#include "sync/Clock.h"

#include <cstdlib>
#include <cstring>
#include <libusb.h>

namespace rvk::usbxpress {

namespace {

// Compared exactly with a device's product string when RVK_USBXPRESS_DEVICE gives no usable id.
constexpr char kModuleProduct[] = "Varnet ZTA-1";

// A string descriptor as text; empty when the device has none or cannot be asked.
std::string DeviceString(libusb_device_handle* device, uint8_t index) {
    // USB uses string index 0 for "no string".
    if (!index) return {};
    unsigned char text[SI_MAX_DEVICE_STRLEN] = {};
    // The size passed is one byte short of the buffer, so the text and its terminator fit
    // SI_MAX_DEVICE_STRLEN.
    int n = libusb_get_string_descriptor_ascii(device, index, text, sizeof text - 1);
    return n > 0 ? std::string(reinterpret_cast<char*>(text), size_t(n)) : std::string();
}

// libusb takes 0 as "no time-out", so the shortest wait is 1 ms.
unsigned RealTimeout(uint64_t programMs) {
    if (programMs >= SI_INFINITE) return 0;
    int real = sync::Clock::Instance().RealPollTimeout(uint32_t(programMs));
    return real < 1 ? 1u : unsigned(real);
}

} // namespace

LibusbXpress& LibusbXpress::Instance() {
    static LibusbXpress instance;
    return instance;
}

LibusbXpress::~LibusbXpress() {
    ForgetDevices();
    // Open handles are left to the process's end: closing them here could race a last reader.
}

// A null device means the open failed, and interface -1 that nothing was claimed. The interface
// has to be released while the device is still open.
LibusbXpress::Session::~Session() {
    if (!device) return;
    if (interface >= 0) libusb_release_interface(device, interface);
    libusb_close(device);
}

// Accepts exactly four hex digits, a colon and four hex digits: "1234:abcd" gives vendor 0x1234
// and product 0xABCD. Null, as from an unset variable, gives no id.
std::optional<LibusbXpress::DeviceId> LibusbXpress::ParseDeviceId(const char* text) {
    if (!text || std::strlen(text) != 9 || text[4] != ':') return std::nullopt;
    // Checked digit by digit because strtoul alone would also take blanks and signs.
    for (int i = 0; i < 9; ++i)
        if (i != 4 && !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    return DeviceId{uint16_t(std::strtoul(std::string(text, 4).c_str(), nullptr, 16)),
                    uint16_t(std::strtoul(text + 5, nullptr, 16))};
}

// Initialises libusb at most once; a failure is remembered and not retried. CountDevices calls it
// under m_lock.
bool LibusbXpress::Start() {
    if (!m_started) {
        m_started = true;
        if (libusb_init(&m_context) != 0) m_context = nullptr;
    }
    return m_context != nullptr;
}

// Gives back the reference CountDevices took on each device.
void LibusbXpress::ForgetDevices() {
    for (libusb_device* d : m_devices)
        libusb_unref_device(d);
    m_devices.clear();
}

SI_STATUS LibusbXpress::CountDevices(uint32_t& count) {
    std::lock_guard guard(m_lock);
    ForgetDevices();
    count = 0;
    // No USB at all (no usbfs, say) is a machine without modules.
    if (!Start()) return SI_SUCCESS;
    // A malformed value counts as unset, so the product string decides.
    auto wanted = ParseDeviceId(std::getenv("RVK_USBXPRESS_DEVICE"));
    libusb_device** list = nullptr;
    // On an error n is negative: the loop is skipped and the count stays 0.
    ssize_t n = libusb_get_device_list(m_context, &list);
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        bool take;
        // Matching by id does not open the device, so one that cannot be opened is still counted.
        if (wanted) {
            take = descriptor.idVendor == wanted->vendor && descriptor.idProduct == wanted->product;
        } else {
            // Only a device we may open can tell its product string; others are not ours to use.
            libusb_device_handle* device = nullptr;
            if (!descriptor.iProduct || libusb_open(list[i], &device) != 0) continue;
            take = DeviceString(device, descriptor.iProduct) == kModuleProduct;
            libusb_close(device);
        }
        // Takes a reference of its own, since freeing the list below drops the list's reference on
        // each device.
        if (take) m_devices.push_back(libusb_ref_device(list[i]));
    }
    if (list) libusb_free_device_list(list, 1);
    count = uint32_t(m_devices.size());
    return SI_SUCCESS;
}

SI_STATUS LibusbXpress::ProductString(uint32_t index, bool serialNumber, char* text) {
    std::lock_guard guard(m_lock);
    if (index >= m_devices.size()) return SI_DEVICE_NOT_FOUND;
    libusb_device_descriptor descriptor{};
    libusb_device_handle* device = nullptr;
    if (libusb_get_device_descriptor(m_devices[index], &descriptor) != 0 ||
        libusb_open(m_devices[index], &device) != 0)
        return SI_DEVICE_NOT_FOUND;
    uint8_t which = serialNumber ? descriptor.iSerialNumber : descriptor.iProduct;
    std::string value = DeviceString(device, which);
    libusb_close(device);
    // A missing or unreadable string is reported like a missing device.
    if (value.empty()) return SI_DEVICE_NOT_FOUND;
    std::memcpy(text, value.c_str(), value.size() + 1); // DeviceString keeps within the size
    return SI_SUCCESS;
}

std::shared_ptr<XpressSession> LibusbXpress::OpenDevice(uint32_t index, SI_STATUS& status) {
    std::lock_guard guard(m_lock);
    // The comma expression sets the status and returns null.
    if (index >= m_devices.size()) return status = SI_DEVICE_NOT_FOUND, nullptr;
    // Stands for each failure below; the session's destructor then closes what was opened. It is
    // left unchanged on success, where XpressLibrary::Open ignores it.
    status = SI_DEVICE_IO_FAILED;
    auto session = std::make_shared<Session>();
    if (libusb_open(m_devices[index], &session->device) != 0) return nullptr;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(m_devices[index], &config) != 0) return nullptr;
    // Stops at the first interface whose first alternate setting has a bulk endpoint in each
    // direction.
    for (uint8_t i = 0; i < config->bNumInterfaces && session->interface < 0; ++i) {
        if (config->interface[i].num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
        uint8_t in = 0, out = 0;
        uint16_t inPacket = 64;
        for (uint8_t e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            // The top address bit gives the direction: 0x81 is IN, 0x01 is OUT. The first endpoint
            // of each direction is kept.
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (!in) in = ep.bEndpointAddress, inPacket = ep.wMaxPacketSize;
            } else if (!out) {
                out = ep.bEndpointAddress;
            }
        }
        if (in && out) {
            session->interface = alt.bInterfaceNumber;
            session->in = in;
            session->out = out;
            session->inPacket = inPacket ? inPacket : 64;
        }
    }
    libusb_free_config_descriptor(config);
    if (session->interface < 0) return nullptr;
    // Must come before the claim, which then detaches a kernel driver bound to the interface;
    // releasing the interface attaches it again.
    libusb_set_auto_detach_kernel_driver(session->device, 1);
    if (libusb_claim_interface(session->device, session->interface) != 0) {
        // Keeps the destructor from releasing an interface that was never claimed.
        session->interface = -1;
        return nullptr;
    }
    return session; // the device closes with its last user
}

// Makes one bulk transfer and appends what arrived. The caller holds the session's lock. With
// 64-byte packets a call collects at most 512 bytes.
bool LibusbXpress::Receive(Session& session, int realMs) {
    // Whole packets only: a shorter buffer would overflow when the device sends a full one.
    std::vector<uint8_t> buffer(size_t(session.inPacket) * 8);
    int got = 0;
    int rc = libusb_bulk_transfer(session.device, session.in, buffer.data(), int(buffer.size()),
                                  &got, unsigned(realMs));
    if (got > 0)
        session.received.insert(session.received.end(), buffer.begin(), buffer.begin() + got);
    // A time-out counts as success, since it only means the buffer did not fill; callers judge by
    // the size of received.
    return rc == 0 || rc == LIBUSB_ERROR_TIMEOUT;
}

SI_STATUS LibusbXpress::ReadDevice(XpressSession& open, uint8_t* buffer, uint32_t size,
                                   uint32_t timeout, uint32_t& bytesRead) {
    // The cast holds because each session in this library's handle table came from OpenDevice.
    auto* session = static_cast<Session*>(&open);
    const auto& clock = sync::Clock::Instance();
    uint64_t deadline = clock.Milliseconds() + timeout;
    SI_STATUS status = SI_SUCCESS;
    // Bytes left from earlier calls count first, so a request they cover does not touch the
    // device. With a time-out of 0 only those bytes are returned.
    while (session->received.size() < size) {
        uint64_t now = clock.Milliseconds();
        if (timeout != SI_INFINITE && now >= deadline) {
            status = SI_READ_TIMED_OUT;
            break;
        }
        // Only the time left is waited for, so several short transfers share one deadline.
        if (!Receive(*session,
                     int(RealTimeout(timeout == SI_INFINITE ? SI_INFINITE : deadline - now)))) {
            status = SI_READ_ERROR;
            break;
        }
    }
    // Surplus bytes stay for the next read: if 10 are wanted and 64 arrived, 54 remain. After a
    // time-out or an error, what did arrive is still delivered.
    size_t n = std::min<size_t>(size, session->received.size());
    std::memcpy(buffer, session->received.data(), n);
    session->received.erase(session->received.begin(), session->received.begin() + n);
    bytesRead = uint32_t(n);
    return status;
}

SI_STATUS LibusbXpress::WriteDevice(XpressSession& open, const uint8_t* buffer, uint32_t size,
                                    uint32_t timeout, uint32_t& written) {
    auto* session = static_cast<Session*>(&open);
    int sent = 0;
    // libusb uses one pointer type for both directions and only reads the buffer of an OUT
    // transfer, hence the cast.
    int rc = libusb_bulk_transfer(session->device, session->out, const_cast<uint8_t*>(buffer),
                                  int(size), &sent, RealTimeout(timeout));
    // Set before the result is judged, so a write that timed out still tells how much went out.
    written = uint32_t(sent > 0 ? sent : 0);
    if (rc == LIBUSB_ERROR_TIMEOUT) return SI_WRITE_TIMED_OUT;
    return rc == 0 ? SI_SUCCESS : SI_WRITE_ERROR;
}

SI_STATUS LibusbXpress::FlushDevice(XpressSession& open, bool, bool receive) {
    auto* session = static_cast<Session*>(&open);
    // Writes here are synchronous, so nothing waits to be sent.
    if (receive) {
        // Fetches what the device has ready, so that it is dropped along with the bytes already
        // held; the result does not matter here.
        Receive(*session, 1);
        session->received.clear();
    }
    return SI_SUCCESS;
}

SI_STATUS LibusbXpress::QueuedBytes(XpressSession& open, uint32_t& bytes) {
    auto& session = static_cast<Session&>(open);
    // The device queue is not visible through libusb: collect what it has ready now.
    if (!Receive(session, 1)) return SI_DEVICE_IO_FAILED;
    // Includes bytes left over from earlier calls. Nothing is consumed: the next read takes them
    // from the same buffer.
    bytes = uint32_t(session.received.size());
    return SI_SUCCESS;
}

// Gives the shared entry points the same singleton that Instance() returns.
XpressLibrary& TheXpressLibrary() {
    return LibusbXpress::Instance();
}

} // namespace rvk::usbxpress
