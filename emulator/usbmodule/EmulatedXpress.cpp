/*
 * Answers the module library's calls by exchanging text lines with the emulator's socket.
 * CountDevices takes a snapshot of the module list, and the indexes given to ProductString and
 * OpenDevice are positions in that snapshot. OpenDevice connects and sends "usb open"; reads,
 * writes, flushes and queue queries then each send one line on that connection and wait for one
 * line back. m_lock guards the snapshot only, and is not held during socket traffic.
 */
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

// Replaces the whole snapshot, so positions from an earlier count may then mean other modules.
// Without an "ok" answer the list is empty, and the call still succeeds with a count of 0.
SI_STATUS EmulatedXpress::CountDevices(uint32_t& count) {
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
            // A module without an index is dropped, since OpenDevice would have nothing to name it
            // by. The index need not equal the position: if the first line says index=2, position
            // 0 opens module 2.
            if (!device.index.empty()) devices.push_back(device);
        }
    }
    std::lock_guard guard(m_lock);
    m_devices = std::move(devices);
    m_enumerated = true;
    count = uint32_t(m_devices.size());
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::ProductString(uint32_t index, bool serialNumber, char* text) {
    bool enumerated;
    {
        // The lock is released before CountDevices, which takes it itself; std::mutex is not
        // recursive, so holding it across that call would deadlock.
        std::lock_guard guard(m_lock);
        enumerated = m_enumerated;
    }
    uint32_t count;
    // The first query may come before any count, so it fetches the list itself. Later queries use
    // the snapshot, even an empty one.
    if (!enumerated) CountDevices(count);
    std::lock_guard guard(m_lock);
    if (index >= m_devices.size()) return SI_DEVICE_NOT_FOUND;
    const std::string& value = serialNumber ? m_devices[index].serial : m_devices[index].product;
    // Longer strings are cut to leave room for the terminator, so the caller's buffer needs at
    // most SI_MAX_DEVICE_STRLEN bytes.
    size_t n = std::min<size_t>(value.size(), SI_MAX_DEVICE_STRLEN - 1);
    std::memcpy(text, value.data(), n);
    text[n] = 0;
    return SI_SUCCESS;
}

// Does not fetch the list itself: before the first enumeration the snapshot is empty, and every
// index gives SI_DEVICE_NOT_FOUND.
std::shared_ptr<usbxpress::XpressSession> EmulatedXpress::OpenDevice(uint32_t index,
                                                                     SI_STATUS& status) {
    std::string moduleIndex;
    {
        std::lock_guard guard(m_lock);
        if (index >= m_devices.size()) return status = SI_DEVICE_NOT_FOUND, nullptr;
        // The emulator's index is copied out so that the lock is free during the connection; a new
        // enumeration meanwhile cannot change which module is opened.
        moduleIndex = m_devices[index].index;
    }
    auto session = std::make_shared<Session>();
    std::string answer;
    if (!session->connection.Connect(DefaultSocketPath()))
        return status = SI_DEVICE_NOT_FOUND, nullptr;
    // A broken link and a refusal by the emulator give the same status; the session is dropped in
    // both cases.
    if (!Ask(*session, "usb open " + moduleIndex, answer) || answer != "opened")
        return status = SI_DEVICE_IO_FAILED, nullptr;
    return session;
}

void EmulatedXpress::CloseDevice(usbxpress::XpressSession& session) {
    // The emulator closes the module when its client goes.
    static_cast<Session&>(session).connection.Close();
}

bool EmulatedXpress::Ask(usbxpress::XpressSession& session, const std::string& request,
                         std::string& answer) {
    // The cast holds only for sessions made by OpenDevice. Requests and answers pair up by order
    // alone, so two threads must not ask on one session at the same time.
    SocketConnection& connection = static_cast<Session&>(session).connection;
    return connection.WriteLine(request) && connection.ReadLine(answer);
}

SI_STATUS EmulatedXpress::ReadDevice(usbxpress::XpressSession& session, uint8_t* buffer,
                                     uint32_t size, uint32_t timeoutMs, uint32_t& bytesRead) {
    std::string answer;
    if (!Ask(session, "read " + std::to_string(size) + " " + std::to_string(timeoutMs), answer))
        return SI_READ_ERROR;
    auto words = SplitWords(answer);
    if (!words || words->empty() || (*words)[0] != "data") return SI_READ_ERROR;
    std::vector<uint8_t> data;
    // The word "data" alone is a valid answer that carries no bytes.
    if (words->size() > 1) {
        auto bytes = FromHex((*words)[1]);
        // An answer longer than the request is refused before the copy, which would otherwise run
        // past the caller's buffer.
        if (!bytes || bytes->size() > size) return SI_READ_ERROR;
        data = std::move(*bytes);
    }
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    bytesRead = uint32_t(data.size());
    // A short read still delivers its bytes: asked for 64 with 10 available, it copies 10, sets
    // bytesRead to 10 and returns SI_READ_TIMED_OUT.
    return data.size() < size ? SI_READ_TIMED_OUT : SI_SUCCESS;
}

SI_STATUS EmulatedXpress::WriteDevice(usbxpress::XpressSession& session, const uint8_t* buffer,
                                      uint32_t size, uint32_t, uint32_t& written) {
    std::string answer;
    // The emulated module takes every request at once, so the write time-out never ends one.
    if (!Ask(session, "write " + ToHex(buffer, size), answer)) return SI_WRITE_ERROR;
    // Only a complete write counts: for 16 bytes the answer must be exactly "wrote 16". On failure
    // written is left unchanged.
    if (answer != "wrote " + std::to_string(size)) return SI_WRITE_ERROR;
    written = size;
    return SI_SUCCESS;
}

// Sends both choices as digits, transmit first: clearing only the receive side is "flush 0 1".
SI_STATUS EmulatedXpress::FlushDevice(usbxpress::XpressSession& session, bool transmit,
                                      bool receive) {
    std::string answer;
    if (!Ask(session, std::string("flush ") + (transmit ? "1" : "0") + " " + (receive ? "1" : "0"),
             answer) ||
        answer != "flushed")
        return SI_DEVICE_IO_FAILED;
    return SI_SUCCESS;
}

SI_STATUS EmulatedXpress::QueuedBytes(usbxpress::XpressSession& session, uint32_t& bytes) {
    std::string answer;
    if (!Ask(session, "queue", answer) || answer.rfind("queue ", 0) != 0)
        return SI_DEVICE_IO_FAILED;
    // Skips the six characters of "queue ", so "queue 12" gives 12. Text that is not a number
    // within 32 bits is an error, and bytes stays unchanged.
    auto n = ParseNumberIn(answer.substr(6), 0, UINT32_MAX);
    if (!n) return SI_DEVICE_IO_FAILED;
    bytes = uint32_t(*n);
    return SI_SUCCESS;
}

} // namespace rvk::emulator

// The emulator's module library behind the shared entry points.
rvk::usbxpress::XpressLibrary& rvk::usbxpress::TheXpressLibrary() {
    // The shared entry points know only the XpressLibrary interface; this definition, chosen at
    // link time, puts the emulator behind them.
    return rvk::emulator::EmulatedXpress::Instance();
}
