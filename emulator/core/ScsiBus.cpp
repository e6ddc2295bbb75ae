/*
 * Keeps the adapters and drives of the emulated bus and carries commands to them. AddAdapter must
 * come before AddDrive, which checks the address against the adapter. Execute logs a command, lets
 * the armed faults decide, runs the device model if no result fault applies, and turns the outcome
 * into the three status bytes and data of a BusReply. One mutex covers both containers and is held
 * for the whole of each operation, device code included, so commands run one at a time.
 */
#include "ScsiBus.h"

#include "aspi/Aspi.h"

#include <cctype>

namespace rvk::emulator {

// The number must equal the next index, because the other methods use the ha byte of an address
// directly as an index into m_adapters.
bool ScsiBus::AddAdapter(const HostAdapter& adapter, std::string& error) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (adapter.number != m_adapters.size()) {
        error = "adapters must be numbered in order from 0";
        return false;
    }
    if (m_adapters.size() >= 255) {
        error = "too many adapters";
        return false;
    }
    if (adapter.ownId >= 16 || adapter.maxTargets > 16) {
        error = "adapter id or max-targets out of range";
        return false;
    }
    m_adapters.push_back(adapter);
    return true;
}

// Takes ownership only when every check passes; on a refusal the device is destroyed with the
// argument. The adapter's own id is not available to a drive: with ownId 7 and 8 targets, 0 to 6
// remain.
bool ScsiBus::AddDrive(std::unique_ptr<ScsiDevice> device, std::string& error) {
    if (!device) return false;
    const DriveIdentity& id = device->Identity();
    std::lock_guard<std::mutex> guard(m_lock);
    if (id.address.ha >= m_adapters.size()) {
        error = "no such adapter";
        return false;
    }
    const HostAdapter& adapter = m_adapters[id.address.ha];
    if (id.address.target >= adapter.TargetCount() || id.address.target == adapter.ownId) {
        error = "target not usable on this adapter";
        return false;
    }
    if (id.address.lun > 7) {
        error = "lun out of range";
        return false;
    }
    if (m_drives.count(id.address)) {
        error = "address already in use";
        return false;
    }
    // Letter 0 means none and may occur on several drives; a real letter must be unique for
    // AddressOfLetter to have one answer.
    if (id.letter) {
        for (auto& [address, drive] : m_drives) {
            if (drive.device->Identity().letter == id.letter) {
                error = "drive letter already in use";
                return false;
            }
        }
    }
    m_drives[id.address].device = std::move(device);
    return true;
}

bool ScsiBus::RemoveDrive(const ScsiAddress& address) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_drives.erase(address) > 0;
}

unsigned ScsiBus::AdapterCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return unsigned(m_adapters.size());
}

std::optional<HostAdapter> ScsiBus::Adapter(unsigned number) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (number >= m_adapters.size()) return std::nullopt;
    return m_adapters[number];
}

// An unknown adapter is told apart from an empty address. peripheralType is written only for
// Found.
ScsiBus::Lookup ScsiBus::Find(const ScsiAddress& address, uint8_t* peripheralType) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (address.ha >= m_adapters.size()) return Lookup::InvalidAdapter;
    auto it = m_drives.find(address);
    if (it == m_drives.end()) return Lookup::NoDevice;
    if (peripheralType) *peripheralType = it->second.device->Identity().peripheralType;
    return Lookup::Found;
}

std::string ScsiBus::Letters() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string letters;
    for (auto& [address, drive] : m_drives)
        if (char c = drive.device->Identity().letter) letters += c;
    return letters;
}

// Stored letters are upper case, so the argument is raised first. The test for 0 keeps it from
// matching a drive without a letter.
std::optional<ScsiAddress> ScsiBus::AddressOfLetter(char letter) const {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [address, drive] : m_drives)
        if (letter && drive.device->Identity().letter == letter) return address;
    return std::nullopt;
}

BusReply ScsiBus::Execute(const ScsiAddress& address, const ScsiCommand& command) {
    BusReply reply;
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_drives.find(address);
    if (it == m_drives.end()) {
        // Gone since the request was accepted: nobody answers the selection.
        reply.requestStatus = SS_ERR;
        reply.hostStatus = HASTAT_SEL_TO;
        return reply;
    }
    BusDrive& drive = it->second;
    // Logged and checked before the faults, so a command that a fault answers still shows up in
    // the log.
    drive.log.Add(command, drive.device->Commands().Misuse(command));
    // Timing effects are copied into the reply whatever else happens; a command that is to hang
    // still runs on the device unless a result fault replaces it.
    FaultEffect effect = drive.faults.Apply(command.Opcode());
    reply.delayMs = effect.delayMs;
    reply.hang = effect.hang;
    reply.noEvent = effect.noEvent;

    if (effect.result) {
        const Fault& f = *effect.result;
        switch (effect.resultKind) {
        case FaultKind::RequestStatus:
            reply.requestStatus = f.value;
            // Returns at once, since the common ending would overwrite the injected request status
            // with one derived from the other two.
            return reply;
        case FaultKind::HostStatus:
            reply.hostStatus = f.value;
            break;
        case FaultKind::TargetStatus:
            reply.targetStatus = f.value;
            break;
        default:
            reply.targetStatus = STATUS_CHKCOND;
            reply.sense = f.sense.Bytes();
            // The device did not run, so it is told of the injected sense here; a following
            // REQUEST SENSE then returns it.
            drive.device->NoteCheckCondition(reply.sense);
            break;
        }
    } else {
        ScsiResponse response;
        drive.device->Execute(command, response);
        reply.targetStatus = response.targetStatus;
        if (response.targetStatus == STATUS_CHKCOND) {
            reply.sense = response.sense;
            drive.device->NoteCheckCondition(response.sense);
        } else if (response.targetStatus == STATUS_GOOD) {
            drive.device->NoteGoodStatus();
        }
        // Data from the device is dropped for an outgoing command. With a 36-byte buffer and 96
        // bytes answered, 36 are kept and the request ends in SS_ERR although the target status is
        // good.
        if (command.direction != DataDirection::Out) {
            reply.data = std::move(response.dataIn);
            if (reply.data.size() > command.transferLength) {
                // More than the buffer holds: fill it and report the over-run.
                reply.data.resize(command.transferLength);
                reply.hostStatus = HASTAT_DO_DU;
            }
        }
    }
    reply.requestStatus =
        reply.hostStatus == HASTAT_OK && reply.targetStatus == STATUS_GOOD ? SS_COMP : SS_ERR;
    return reply;
}

// f runs with m_lock held and the mutex is not recursive, so f must not call back into the bus.
// The reference is good only during the call, as RemoveDrive may destroy the drive afterwards.
bool ScsiBus::WithDrive(const ScsiAddress& address, const std::function<void(BusDrive&)>& f) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_drives.find(address);
    if (it == m_drives.end()) return false;
    f(it->second);
    return true;
}

void ScsiBus::ForEachDrive(const std::function<void(BusDrive&)>& f) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [address, drive] : m_drives)
        f(drive);
}

} // namespace rvk::emulator
