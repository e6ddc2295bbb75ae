#pragma once
// The emulated SCSI bus: host adapters and the drives on them. Every command goes to the
// drive's device model, through its faults, into its log. Safe to call from any thread.
#include "BusDrive.h"
#include "BusReply.h"
#include "HostAdapter.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rvk::emulator {

class ScsiBus {
public:
    enum class Lookup { Found, InvalidAdapter, NoDevice };

    // Adapters are numbered in order from 0.
    bool AddAdapter(const HostAdapter& adapter, std::string& error);
    bool AddDrive(std::unique_ptr<ScsiDevice> device, std::string& error);
    bool RemoveDrive(const ScsiAddress& address);

    unsigned AdapterCount() const;
    std::optional<HostAdapter> Adapter(unsigned number) const;
    Lookup Find(const ScsiAddress& address, uint8_t* peripheralType = nullptr) const;

    // Drive letters in address order, and the drive holding a letter.
    std::string Letters() const;
    std::optional<ScsiAddress> AddressOfLetter(char letter) const;

    BusReply Execute(const ScsiAddress& address, const ScsiCommand& command);

    // Runs f on the drive under the bus lock; false when there is none.
    bool WithDrive(const ScsiAddress& address, const std::function<void(BusDrive&)>& f);
    void ForEachDrive(const std::function<void(BusDrive&)>& f);

private:
    mutable std::mutex m_lock;
    std::vector<HostAdapter> m_adapters;
    std::map<ScsiAddress, BusDrive> m_drives;
};

} // namespace rvk::emulator
