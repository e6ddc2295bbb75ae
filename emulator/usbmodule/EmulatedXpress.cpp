#include "EmulatedXpress.h"

#include "ControlClient.h"
#include "SocketPath.h"
#include "TextCodec.h"

#include <cstring>
#include <sstream>

namespace rvk::emulator {

EmulatedXpress& EmulatedXpress::Instance() {
    static EmulatedXpress instance;
    return instance;
}

SI_STATUS EmulatedXpress::GetNumDevices(uint32_t* count) {
    if (!count) return SI_INVALID_PARAMETER;
    // No emulator answering is a machine without modules.
    std::string answer = SendControlCommand(DefaultSocketPath(), {"module", "list"});
    std::vector<Device> devices;
    std::istringstream lines(answer);
    std::string line;
    if (std::getline(lines, line) && line == "ok") {
        while (std::getline(lines, line)) {
            auto words = SplitWords(line);
            if (!words || words->empty() || (*words)[0] != "module") continue;
            Device device;
            for (const std::string& word : *words) {
                KeyValue kv = SplitKeyValue(word);
                if (kv.key == "index") device.index = kv.value;
                if (kv.key == "product") device.product = kv.value;
                if (kv.key == "serial") device.serial = kv.value;
            }
            if (!device.index.empty()) devices.push_back(device);
        }
    }
    std::lock_guard guard(m_lock);
    m_devices = std::move(devices);
    m_enumerated = true;
    *count = uint32_t(m_devices.size());
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::GetProductString(uint32_t index, char* text, uint32_t selector) {
    if (!text || (selector != SI_RETURN_SERIAL_NUMBER && selector != SI_RETURN_DESCRIPTION))
        return SI_INVALID_PARAMETER;
    bool enumerated;
    {
        std::lock_guard guard(m_lock);
        enumerated = m_enumerated;
    }
    uint32_t count;
    if (!enumerated) GetNumDevices(&count);
    std::lock_guard guard(m_lock);
    if (index >= m_devices.size()) return SI_DEVICE_NOT_FOUND;
    const std::string& value =
        selector == SI_RETURN_SERIAL_NUMBER ? m_devices[index].serial : m_devices[index].product;
    size_t n = std::min<size_t>(value.size(), SI_MAX_DEVICE_STRLEN - 1);
    std::memcpy(text, value.data(), n);
    text[n] = 0;
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::Open(uint32_t index, SI_HANDLE* handle) {
    if (!handle) return SI_INVALID_PARAMETER;
    *handle = nullptr;
    std::string moduleIndex;
    {
        std::lock_guard guard(m_lock);
        if (index >= m_devices.size()) return SI_DEVICE_NOT_FOUND;
        moduleIndex = m_devices[index].index;
    }
    auto session = std::make_shared<Session>();
    std::string answer;
    if (!session->connection.Connect(DefaultSocketPath())) return SI_DEVICE_NOT_FOUND;
    if (!Ask(*session, "usb open " + moduleIndex, answer)) return SI_DEVICE_IO_FAILED;
    if (answer != "opened") return SI_DEVICE_IO_FAILED;
    *handle = m_handles.Add(std::move(session));
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::Close(SI_HANDLE handle) {
    auto session = m_handles.Remove(handle);
    if (!session) return SI_INVALID_HANDLE;
    std::lock_guard guard(session->lock);
    session->connection.Close(); // the emulator closes the module when its client goes
    return SI_SUCCESS;
}

bool EmulatedXpress::Ask(Session& session, const std::string& request, std::string& answer) {
    return session.connection.WriteLine(request) && session.connection.ReadLine(answer);
}

SI_STATUS EmulatedXpress::Read(SI_HANDLE handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!buffer || !bytesRead) return SI_INVALID_PARAMETER;
    *bytesRead = 0;
    if (size == 0 || size > SI_MAX_TRANSFER) return SI_INVALID_REQUEST_LENGTH;
    uint32_t timeout;
    {
        std::lock_guard guard(m_lock);
        timeout = m_timeouts.readMs;
    }
    std::lock_guard guard(session->lock);
    std::string answer;
    if (!Ask(*session, "read " + std::to_string(size) + " " + std::to_string(timeout), answer))
        return SI_READ_ERROR;
    auto words = SplitWords(answer);
    if (!words || words->empty() || (*words)[0] != "data") return SI_READ_ERROR;
    std::vector<uint8_t> data;
    if (words->size() > 1) {
        auto bytes = FromHex((*words)[1]);
        if (!bytes || bytes->size() > size) return SI_READ_ERROR;
        data = std::move(*bytes);
    }
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    *bytesRead = uint32_t(data.size());
    return data.size() < size ? SI_READ_TIMED_OUT : SI_SUCCESS;
}

SI_STATUS EmulatedXpress::Write(SI_HANDLE handle, const void* buffer, uint32_t size,
                                uint32_t* written) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!buffer || !written) return SI_INVALID_PARAMETER;
    *written = 0;
    if (size == 0 || size > SI_MAX_TRANSFER) return SI_INVALID_REQUEST_LENGTH;
    std::lock_guard guard(session->lock);
    std::string answer;
    // The emulated module takes every request at once, so the write time-out never ends one.
    if (!Ask(*session, "write " + ToHex(static_cast<const uint8_t*>(buffer), size), answer))
        return SI_WRITE_ERROR;
    if (answer != "wrote " + std::to_string(size)) return SI_WRITE_ERROR;
    *written = size;
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::FlushBuffers(SI_HANDLE handle, uint8_t transmit, uint8_t receive) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    std::lock_guard guard(session->lock);
    std::string answer;
    if (!Ask(*session, std::string("flush ") + (transmit ? "1" : "0") + " " + (receive ? "1" : "0"),
             answer) ||
        answer != "flushed")
        return SI_DEVICE_IO_FAILED;
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    std::lock_guard guard(m_lock);
    m_timeouts = {readMs, writeMs};
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::CheckRXQueue(SI_HANDLE handle, uint32_t* bytes, uint32_t* status) {
    auto session = m_handles.Find(handle);
    if (!session) return SI_INVALID_HANDLE;
    if (!bytes || !status) return SI_INVALID_PARAMETER;
    std::lock_guard guard(session->lock);
    std::string answer;
    if (!Ask(*session, "queue", answer) || answer.rfind("queue ", 0) != 0)
        return SI_DEVICE_IO_FAILED;
    auto n = ParseNumberIn(answer.substr(6), 0, UINT32_MAX);
    if (!n) return SI_DEVICE_IO_FAILED;
    *bytes = uint32_t(*n);
    *status = *n ? SI_RX_READY : SI_RX_EMPTY;
    return SI_SUCCESS;
}

} // namespace rvk::emulator
